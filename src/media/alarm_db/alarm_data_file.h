// The file mechanics of the alarm list "AlarmData.dat" in the program folder; what its bytes
// mean is the list's (alarm_database.h).
//
// Every copy of the program run from one program folder takes the lock file
// "AlarmData.dat.lock" for one read or rewrite of the list. A lock another process keeps longer
// than a short wait (a copy stopped in its rewrite, a lock a network share keeps for a client
// that is gone) is not waited for: the operation then goes on as a single copy's would.
//
// A rewrite writes the whole list to a temporary file of the process's own
// ("AlarmData.dat.<pid>.tmp", made afresh), syncs it, puts it in place of the list (swapped with
// it, so that what the old file held can still be looked at; renamed over it where a file system
// cannot swap two files) and syncs the folder, so that once a rewrite has returned, a power cut
// loses neither its bytes nor its rename. Such a temporary file left by a process that ended in
// its rewrite is removed by a later rewrite under the lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file_descriptor.h"

inline constexpr const char* kAlarmDataFileName = "AlarmData.dat";
inline constexpr const char* kAlarmDataLockName = "AlarmData.dat.lock";
// Between two tries of a lock another process holds.
inline constexpr std::uint32_t kAlarmDataLockRetryMs = 10;

// The system calls a rewrite makes that a test may stand in for (a failing or slow disk, another
// copy acting between two steps). The system's own where empty.
struct AlarmDataFileCalls {
  // renameat2(2) between two names of the program folder: 0, or -1 with errno set.
  std::function<int(const char* from, const char* to, unsigned flags)> rename;
  // fsync(2) of the written temporary file or of the program folder: 0, or -1 with errno set.
  std::function<int(int fd)> sync;
};

// Which file a read found, and as it stood: a file a rewrite displaced that is still this one was
// not written by anyone since (every writer of the list puts a new file in place). The file is
// kept open, so that its inode cannot be taken by another file meanwhile.
struct AlarmDataFileStamp {
  std::shared_ptr<const platform::FileDescriptor> open;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;

  bool SameFileAs(const AlarmDataFileStamp& other) const {
    return open && other.open && device == other.device && inode == other.inode &&
           size == other.size && modifiedNs == other.modifiedNs;
  }
};

struct AlarmDataFileRead {
  std::vector<std::uint8_t> bytes;
  AlarmDataFileStamp stamp;
};

// The lock file, held until destroyed. While another process holds it, it is tried again every
// few milliseconds until waitMs have passed on the clock since the operation began (since:
// before the operation waited for anything else, such as another thread of this process in its
// own bounded wait). Without it (not had in time, a folder the process may not write, a share
// that refuses locks) Held() is false and the operation goes on as a single copy's would.
class AlarmDataLock {
 public:
  AlarmDataLock(const std::string& path, platform::IClock& clock, std::uint32_t since,
                std::uint32_t waitMs);
  bool Held() const { return m_held; }
  // Lets the lock go before the end of the operation.
  void Release();

 private:
  platform::FileDescriptor m_file;
  bool m_held = false;
};

// The process id in the name of a rewrite's temporary file, "AlarmData.dat.<pid>.tmp" (the id
// in decimal as the writer puts it: no sign, no leading zero); nothing for any other name.
std::optional<int> AlarmDataTempFilePid(std::string_view name);

// The list's file in one program folder, for one operation.
class AlarmDataFile {
 public:
  // folder: the program folder, ending in "/".
  AlarmDataFile(const std::string& folder, const AlarmDataFileCalls& calls);

  const std::string& Path() const { return m_path; }
  AlarmDataLock Lock(platform::IClock& clock, std::uint32_t since, std::uint32_t waitMs) const;

  // The file's bytes (at most maxBytes of them: what lies beyond cannot belong to the list), or
  // nothing with the errno in *error: ENOENT for no file, EINVAL for one that is no regular file
  // (a FIFO nothing writes into would hold the caller for ever).
  std::optional<AlarmDataFileRead> Read(std::size_t maxBytes, int* error) const;

  enum class Placed { kFailed, kNew, kSwapped };
  // Writes bytes to the temporary file through to the disk and puts it in place of the file:
  // swapped with it when fileExists (kSwapped: the old file has the temporary name now), else
  // made the file. A file made or removed meanwhile by a copy without the lock is met the other
  // way; where two files cannot be swapped the temporary file is renamed over the old one
  // (kNew). kFailed leaves the file as it was and no temporary file. *placed: the stamp of the
  // file put in place.
  Placed Put(std::span<const std::uint8_t> bytes, bool fileExists,
             AlarmDataFileStamp* placed) const;

  enum class Displaced { kRead, kSameAsRead, kGone, kNoList };
  // After a swap: the file displaced, under the temporary name. kSameAsRead when it is still the
  // file expected there (the one read, or the one this rewrite put in place before), which needs
  // no second look; kGone when a copy on another machine of a share took it for a leftover;
  // kNoList when it is no regular file or cannot be read; else kRead with its bytes in *bytes.
  Displaced ReadDisplaced(const std::optional<AlarmDataFileStamp>& expected, std::size_t maxBytes,
                          std::vector<std::uint8_t>* bytes) const;
  // Swaps the displaced file back into place (it must not be replaced) and removes the
  // temporary file.
  bool PutBack() const;
  // Removes the temporary file (the displaced one once its records are taken in).
  void RemoveTemp() const;
  // Makes what was put in place durable: the rename survives a power cut once this returns true.
  bool SyncFolder() const;
  // Removes the temporary files of processes that no longer run. Only while this process holds
  // the lock file, so that no copy that took it is in a rewrite.
  void RemoveLeftoverTempFiles(const AlarmDataLock& lock) const;

 private:
  int Rename(const std::string& from, const std::string& to, unsigned flags) const;
  int Sync(int fd) const;

  std::string m_folder;
  std::string m_path;
  std::string m_temp;
  const AlarmDataFileCalls& m_calls;
};
