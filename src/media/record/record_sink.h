// Where a record file's bytes go: positioned writes that either write everything or fail, a
// truncate, a sync to the disk and a close, each with a result. The file sink writes a real
// file; tests wrap it to run out of space at a chosen size.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class IRecordSink {
 public:
  virtual ~IRecordSink() = default;
  virtual bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual bool Truncate(std::uint64_t size) = 0;
  // The bytes written so far, and the file's size, are on the disk.
  virtual bool Sync() { return true; }
  virtual bool Close() = 0;
};

// A sink that writes through a descriptor its caller keeps open and closes (Close does not).
std::unique_ptr<IRecordSink> RecordSinkOver(int fd);

// The system calls that open and lock a record file. Tests replace them to fail as a record
// folder on a network share fails them (a lock refused with EBADF or ENOLCK), as another copy's
// lock does (EWOULDBLOCK), or as another owner's file refuses a write (EACCES).
struct RecordFileCalls {
  std::function<int(const std::string& path, int flags, unsigned mode)> open;
  std::function<int(int fd, int operation)> flock;
  // The sink the start-up finish writes a record file through (RecordSinkOver when empty);
  // tests cut its work short at a chosen write.
  std::function<std::unique_ptr<IRecordSink>(int fd)> sinkOver;
  // open(2) and flock(2), each tried again when a signal interrupted it, and RecordSinkOver.
  static RecordFileCalls System();
};

// Creates a new file that did not exist (never truncates another recording). Null when it
// exists already or cannot be created; *error receives errno. The file is locked (an exclusive
// advisory lock) until its sink is closed or the process ends: the start-up step that finishes
// records cut short leaves a file alone while another copy of the program writes it. A lock
// the system refuses is traced and the record goes on unlocked: a record lost would be worse.
std::unique_ptr<IRecordSink> CreateRecordFile(
    const std::string& path, int* error = nullptr,
    const RecordFileCalls& calls = RecordFileCalls::System());

// Creates path, or when a file of that name exists already (two records started within one
// second), the same name with "_2", "_3", ... before ".vs4". *usedPath receives the name.
std::unique_ptr<IRecordSink> CreateUniqueRecordFile(const std::string& path, std::string* usedPath,
                                                    int* error = nullptr);

// Removes the record file at path; false (errno in *error) when it cannot be removed.
bool RemoveRecordFile(const std::string& path, int* error = nullptr);

// 0 when record files can be created in folder as far as the system tells before trying: it is a
// folder, and writable. Else the reason (errno: ENOENT, ENOTDIR, EROFS, EACCES, ...).
int RecordFolderError(const std::string& folder);

// Free bytes of the volume holding path (all free blocks, not a user's quota); 0 when unknown.
std::uint64_t FreeDiskBytes(const std::string& path);
