// The alarm database "AlarmData.dat" (u16 magic 0x9987, u16 record count, then 316-byte
// records, oldest first) and the table of users logged in to the device.
//
// The alarm recorder and the start-up finish enter finished alarm record files; the alarm-log
// page loads the list, deletes entries and has ReadAll write the edited list back together with
// the records any copy of the program added meanwhile. A record file is entered once: an append
// of a file an entry names already leaves the list as it is. An append tells a record held only
// once the list on the disk holds it for good, so that a record whose entry is not on the disk
// never has to look finished.
//
// Every read and rewrite holds the lock file beside the database, for a bounded wait, which also
// keeps apart the copies of the program run from one program folder; a rewrite keeps the records
// another copy that went on without the lock put in the file meanwhile (alarm_data_file.h has the
// file's mechanics). A file that is not a valid database is never appended to or replaced.
//
// The window's thread never waits for a sync: the page's load does not wait for a rewrite of this
// process, and the page's write-back runs on the program's save queue (platform/save_queue.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/alarm_db/alarm_data_file.h"
#include "media/system_time.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace platform {
class SaveQueue;
}  // namespace platform

inline constexpr std::uint16_t kAlarmDataMagic = 0x9987;
inline constexpr std::size_t kAlarmDataHeaderBytes = 4;
inline constexpr std::size_t kAlarmDataRecordBytes = 316;
inline constexpr std::size_t kAlarmDataPathBytes = 260;
inline constexpr std::size_t kAlarmDataServerBytes = 32;
inline constexpr std::uint32_t kAlarmDataMaxFrames = 18000;
inline constexpr std::uint32_t kAlarmDataMaxRecords = 0xFFFF;

// How long an operation waits for the lock file while another process holds it. A copy of the
// program holds it for one read or rewrite: about a millisecond for a list of hundreds, a few
// tens of milliseconds for the full 65,535 records (20 MB) with their sync to the disk. A hold
// well beyond that is no rewrite about to end, and the operation goes on without the lock.
// The alarm recorder's append: well within the second its thread has to end at the end of the
// program, finishing its file included; also the start-up finish's appends.
inline constexpr std::uint32_t kAlarmDataAppendLockWaitMs = 500;
// The alarm-log page's load and write-back, on the window's thread: a pause the operator hardly
// notices. Their wait counts from the start of the operation, also while it waits for an append
// of this process, so the window is never held much longer than the longer of the two bounds.
inline constexpr std::uint32_t kAlarmDataListLockWaitMs = 250;

struct AlarmDataRecord {
  SystemTime StartTime{};
  std::array<char, kAlarmDataPathBytes> szFileName{};
  std::uint32_t dwFrames = 0;
  std::array<char, kAlarmDataServerBytes> szServer{};

  std::array<std::uint8_t, kAlarmDataRecordBytes> Bytes() const;
  static AlarmDataRecord Parse(std::span<const std::uint8_t, kAlarmDataRecordBytes> bytes);
  std::string FileName() const;
  std::string Server() const;
  // The texts cut to their fields (the file name keeps its terminating NUL).
  void SetFileName(const std::string& path);
  void SetServer(const std::string& server);
  friend bool operator==(const AlarmDataRecord&, const AlarmDataRecord&) = default;
};

enum class AlarmDataError {
  kNone,
  kMissing,     // no file
  kUnreadable,  // shorter than its header, or a read failed
  kBadMagic,
  kTruncated,  // fewer records than the count says
};

// Parses a whole database file.
std::optional<std::vector<AlarmDataRecord>> ParseAlarmData(std::span<const std::uint8_t> bytes,
                                                           AlarmDataError* error = nullptr);

// The list the alarm-log page writes back: the page's edited list, then every record of the
// file's current list that is not among those the page loaded (records compared whole, each
// loaded one standing for one equal record of the file), in the file's order: the entries any
// copy of the program added while the page was open. The page only deletes, so a loaded record
// missing from the edited list stays deleted.
std::vector<AlarmDataRecord> AlarmListToWriteBack(std::span<const AlarmDataRecord> edited,
                                                  std::span<const AlarmDataRecord> loaded,
                                                  std::span<const AlarmDataRecord> current);

// What an append makes of each record of a batch, against the bytes of a database file (nothing
// when they are none): kAlarmEntryHeld when an entry of the file names the record's file; else
// the index of the first record of the batch that names the same file, its own when it is the
// first, so that each file is entered once. Only a whole name names a file for sure: a name that
// fills its field may be cut from a longer path (a record folder of more than about 225
// characters), and nothing else an entry holds tells two such files apart for sure (two copies
// of the program recording one alarm write entries equal to the millisecond, frames and server
// included). Such a record is always entered: twice at worst (a kill between its entry and its
// header), never dropped for another.
inline constexpr std::size_t kAlarmEntryHeld = static_cast<std::size_t>(-1);
std::optional<std::vector<std::size_t>> AlarmRecordsToEnter(
    std::span<const std::uint8_t> file, std::span<const AlarmDataRecord> records);

// One online-user entry of "/GetOnlineUser.cgi" (28 bytes).
struct OnlineUser {
  std::array<char, 16> szName{};
  std::uint32_t dwAddress = 0;  // first byte first
  std::uint32_t dwLevel = 0;
  std::array<std::uint8_t, 4> abyOther{};

  // The name within its 16 bytes (a name that fills them has no terminator).
  std::string Name() const { return {szName.data(), strnlen(szName.data(), szName.size())}; }
  // The address's octets in the order the entry holds them (the first octet first).
  std::array<std::uint8_t, 4> AddressOctets() const {
    return {static_cast<std::uint8_t>(dwAddress), static_cast<std::uint8_t>(dwAddress >> 8),
            static_cast<std::uint8_t>(dwAddress >> 16), static_cast<std::uint8_t>(dwAddress >> 24)};
  }
  // The media flags (bit 0 MPEG-4, bit 1 JPEG, bit 2 audio), little-endian after the level.
  std::uint32_t MediaFlags() const {
    return static_cast<std::uint32_t>(abyOther[0]) |
           (static_cast<std::uint32_t>(abyOther[1]) << 8) |
           (static_cast<std::uint32_t>(abyOther[2]) << 16) |
           (static_cast<std::uint32_t>(abyOther[3]) << 24);
  }
};

inline constexpr std::size_t kOnlineUserCount = 10;
inline constexpr std::size_t kOnlineUserBytes = 28;
inline constexpr std::uint16_t kOnlineUserTimeoutSeconds = 5;

// Fetches "/GetOnlineUser.cgi" with the session id (each wait up to 5 s) and gives the reply
// body, or nothing when the request failed or stop was requested. Touches no shared state, so
// a window's worker may run it and hand the body to StoreOnlineUsers on the window's thread.
std::optional<std::vector<std::uint8_t>> FetchOnlineUsers(const std::string& sessionId,
                                                          const platform::StopToken& stop = {});

class CAlarmDatabase {
 public:
  // The program folder the file lives in ("/" is appended when missing).
  void SetProgramDir(std::string dir);
  std::string FullName() const;
  // The clock the wait for the lock file is measured and slept on; the real clock when null.
  void SetClock(platform::IClock* clock) { m_clock = clock; }
  // renameat2(2) and fsync(2) as a rewrite calls them (AlarmDataFileCalls): the system's when
  // empty.
  using RenameCall = std::function<int(const char* from, const char* to, unsigned flags)>;
  void SetRenameCall(RenameCall call);
  using SyncCall = std::function<int(int fd)>;
  void SetSyncCall(SyncCall call);

  // The writer side's record buffer, filled while an alarm record runs.
  void SetRecordStartTime(const SystemTime& time);
  void SetRecordFileName(const std::string& path);

  // Appends the buffered record with frames (at most 18,000) and the server text. True when
  // the list on the disk holds it for good (synced, its folder too): appended, or its file named
  // by an entry already (not entered twice). False when the file is not a valid database, holds
  // the maximum of 65,535 records, or the rewrite or a sync failed; nothing is kept in memory: a
  // record whose entry is not on the disk is left looking cut short on the disk, so that a later
  // try or the next start enters it.
  bool AppendRecord(std::uint32_t frames, const std::string& server);
  // Appends the records in one rewrite of the file, each with its frames cut to 18,000; a record
  // whose file an entry names already (or one before it in the batch) is not entered again. A
  // name cut to its field (a record folder of more than about 225 characters) names no file for
  // sure, so such a record is always entered. For each record, whether the list on the disk
  // holds it for good once the call returns: held already, or appended (as many as fit below
  // the maximum of 65,535 records; none when the rewrite failed or the file is not a valid
  // database). The file is unchanged when nothing was appended.
  std::vector<bool> AppendRecords(std::span<const AlarmDataRecord> records);

  // Loads the whole list (a missing file is created empty).
  std::optional<std::vector<AlarmDataRecord>> LoadList(AlarmDataError* error = nullptr);
  // The alarm-log page's load, on the window's thread: the list as the write-backs that ReadAllOn
  // handed over and that are not over yet leave it, and kept for the page's write-back. It never
  // waits for a rewrite of this process (an append, a write-back: their syncs take as long as
  // the disk needs): while one holds the list, the file is read without the lock file, as a copy
  // of the program that cannot have it reads it, and is the list before or after that rewrite,
  // whole either way. A missing file is an empty list, not made here (the first append makes it).
  std::optional<std::vector<AlarmDataRecord>> LoadListForPage(AlarmDataError* error = nullptr);

  // Writes the page's edited list back when the list-changed flag is set, followed by the
  // records of the file the page did not load (AlarmListToWriteBack): what any copy of the
  // program added meanwhile; then empties the list. An unreadable file shows "Read alarm
  // database file is failed" and gives false, as does a wrong magic; the file is then
  // unchanged. Window's thread only.
  bool ReadAll();
  // ReadAll as the sheet's apply runs it, on the window's thread: when the list-changed flag is
  // set, the page's edited list and the list it loaded are written back as ReadAll writes them
  // (and a failure is told as ReadAll tells it) on the thread of saves, after every save queued
  // before; the flag is cleared and the list emptied at once.
  void ReadAllOn(platform::SaveQueue& saves);

  std::vector<AlarmDataRecord> m_List;
  std::atomic<std::uint32_t> m_bListChanged{0};

  // The online-user table from a reply body: false (table cleared, flags kept) for a body
  // longer than the table; else the body is copied and each used flag set from its name.
  bool StoreOnlineUsers(std::span<const std::uint8_t> body);
  // FetchOnlineUsers, then StoreOnlineUsers of the body, on the caller's thread. A failed
  // request shows message 4065 unless the caller reports failures itself (reportFailure false).
  bool QueryDevice(const std::string& sessionId, bool reportFailure = true);
  const std::array<OnlineUser, kOnlineUserCount>& OnlineUsers() const { return m_OnlineUsers; }
  const std::array<std::uint8_t, kOnlineUserCount>& UsedFlags() const { return m_byUsed; }

 private:
  platform::IClock& Clock() const;
  // The program folder, ending in "/".
  std::string Folder() const;
  // The file's bytes when they are a valid database.
  static std::optional<AlarmDataFileRead> ReadValid(const AlarmDataFile& file,
                                                    AlarmDataError* error);
  // Puts list (a database file's bytes) in place of the file and makes it durable. read: the
  // file this rewrite read, nothing when there was none; readRecords: the records read, where
  // list does not hold them all (the page's deletions; an append's list holds what it read). A
  // record of a file the rewrite displaces that is neither among those nor in list (added by a
  // copy that went on without the lock) is taken in.
  bool Rewrite(const AlarmDataFile& file, const AlarmDataLock& lock, std::vector<std::uint8_t> list,
               const std::optional<AlarmDataFileStamp>& read,
               std::span<const AlarmDataRecord> readRecords);
  std::vector<bool> AppendLocked(std::span<const AlarmDataRecord> records);
  // Reads the list under the lock file, waited for from since; a missing file is an empty list,
  // also made on the disk when createMissing.
  std::optional<std::vector<AlarmDataRecord>> LoadLocked(AlarmDataError* error, std::uint32_t since,
                                                         bool createMissing);
  // What ReadAll writes back: the page's edited list and the list it loaded.
  struct PageEdits {
    std::vector<AlarmDataRecord> edited;
    std::vector<AlarmDataRecord> loaded;
  };
  bool WriteBack(std::span<const AlarmDataRecord> edited, std::span<const AlarmDataRecord> loaded);
  // The write-backs handed to a save queue and not over, in the order they were handed over.
  std::vector<std::shared_ptr<const PageEdits>> WriteBacksNotOver() const;

  // Held by every rewrite of this process, across its syncs.
  mutable std::mutex m_mutex;
  std::atomic<platform::IClock*> m_clock{nullptr};
  AlarmDataFileCalls m_calls;
  mutable std::mutex m_folderMutex;
  std::string m_strProgramDir;
  mutable std::mutex m_writeBackMutex;
  std::vector<std::shared_ptr<const PageEdits>> m_WriteBacks;
  AlarmDataRecord m_Record;
  // The list as the page loaded it, for ReadAll (window's thread only).
  std::vector<AlarmDataRecord> m_LoadedList;
  std::array<OnlineUser, kOnlineUserCount> m_OnlineUsers{};
  std::array<std::uint8_t, kOnlineUserCount> m_byUsed{};
};

// The program's one alarm database.
extern CAlarmDatabase g_AlarmDatabase;
