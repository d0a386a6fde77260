#include "media/alarm_db/alarm_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_set>

#include "app/trace.h"
#include "net/cgi_url.h"
#include "net/penta_send_command.h"
#include "platform/file_descriptor.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace {

void PutU16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  PutU16(out, at, static_cast<std::uint16_t>(v));
  PutU16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t GetU16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

std::uint32_t GetU32(std::span<const std::uint8_t> in, std::size_t at) {
  return GetU16(in, at) | (static_cast<std::uint32_t>(GetU16(in, at + 2)) << 16);
}

template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

template <std::size_t N>
void CopyText(std::array<char, N>& field, const std::string& text, std::size_t room) {
  std::fill(field.begin(), field.end(), '\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), room));
}

// A file that is no regular one (a FIFO nothing writes into would hold the caller for ever) is
// not read: EINVAL.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>* out, int* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = EINVAL;
    ::close(fd);
    return false;
  }
  out->clear();
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      *error = errno;
      ::close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  ::close(fd);
  return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The lock every copy of the program run from one program folder takes for one read or rewrite
// of its database, held until destroyed. While another process holds it, it is tried again
// every few milliseconds until waitMs have passed on the clock since the operation began (since:
// before the operation waited for the database object's mutex, which another thread of this
// process may hold through its own bounded wait). Without it (not had in time, a folder the
// process may not write, a share that refuses locks) the operation goes on as a single copy's
// would.
class DatabaseLock {
 public:
  DatabaseLock(const std::string& path, platform::IClock& clock, std::uint32_t since,
               std::uint32_t waitMs)
      : m_file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (m_file.Get() < 0) {
      DebugPrint("CAlarmDatabase: lock file %s not opened (errno %d)\n", path.c_str(), errno);
      return;
    }
    for (;;) {
      if (platform::Flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return;
      }
      if (errno != EWOULDBLOCK) {
        DebugPrint("CAlarmDatabase: lock file %s not locked (errno %d)\n", path.c_str(), errno);
        return;
      }
      const std::uint32_t waited = platform::TickElapsed(since, clock.Ticks());
      if (waited >= waitMs) {
        DebugPrint(
            "CAlarmDatabase: lock file %s held by another process for %u ms, going on "
            "without it\n",
            path.c_str(), waited);
        return;
      }
      clock.Sleep(std::min(kAlarmDataLockRetryMs, waitMs - waited));
    }
  }

  bool Held() const { return m_held; }

 private:
  platform::FileDescriptor m_file;
  bool m_held = false;
};

// Removes name, the temporary file of another process's rewrite, when that process ended in its
// rewrite (a crash, a kill, a power cut). Called only while this process holds the lock file, so
// no copy that took it is in a rewrite. The file is kept
// - when a process of its id runs here, or may (another user's): also an unrelated process that
//   got the id of the ended one, until it ends in turn, as nothing tells it from another copy of
//   the program; a leftover kept a while longer does no harm, a live rewrite's file removed would;
// - when some process holds a lock on it: its writer runs where the id means nothing here (on
//   another machine sharing the folder, in another process-id namespace);
// - when it is no regular file or cannot be opened for writing.
void RemoveIfLeftOver(const std::string& dir, const std::string& name, int pid) {
  if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) {
    return;
  }
  const std::string path = dir + name;
  // For writing, as a lock on a network share needs.
  const platform::FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat opened {};
  if (file.Get() < 0 || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
      platform::Flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    return;
  }
  // The name still names the file locked.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino) {
    return;
  }
  if (::unlink(path.c_str()) == 0) {
    DebugPrint("CAlarmDatabase: %s removed, left by process %d, which no longer runs\n",
               path.c_str(), pid);
  }
}

// The name of a record file when it surely tells that file from every other: the whole path. A
// name that fills its field may be cut from a longer path (a record folder of more than about
// 225 characters), and in a long record folder the names of all its records may be cut alike.
// Nothing else an entry holds tells such files apart for sure: two copies of the program
// recording one alarm write entries equal to the millisecond, frames and server included. Such
// a record is always entered: twice at worst (a kill between its entry and its header), never
// dropped for another.
std::optional<std::string> SureName(const AlarmDataRecord& record) {
  std::string name = record.FileName();
  if (name.empty() || name.size() >= kAlarmDataPathBytes - 1) {
    return std::nullopt;
  }
  return name;
}

// Records compared whole.
using RecordBytes = std::array<std::uint8_t, kAlarmDataRecordBytes>;

// Every record of records that is not among known (records compared whole, each known one
// standing for one equal record), in records' order.
std::vector<AlarmDataRecord> RecordsNotAmong(std::span<const AlarmDataRecord> known,
                                             std::span<const AlarmDataRecord> records) {
  std::map<RecordBytes, std::size_t> unmatched;
  for (const AlarmDataRecord& record : known) {
    ++unmatched[record.Bytes()];
  }
  std::vector<AlarmDataRecord> result;
  for (const AlarmDataRecord& record : records) {
    const auto found = unmatched.find(record.Bytes());
    if (found != unmatched.end() && found->second != 0) {
      --found->second;
      continue;
    }
    result.push_back(record);
  }
  return result;
}

// Writes the database of records to temp, a file of this process's own made afresh, through to
// the disk.
bool WriteDatabaseFile(const std::string& temp, std::span<const AlarmDataRecord> records) {
  std::vector<std::uint8_t> bytes(kAlarmDataHeaderBytes + records.size() * kAlarmDataRecordBytes);
  PutU16(bytes, 0, kAlarmDataMagic);
  PutU16(bytes, 2, static_cast<std::uint16_t>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto r = records[i].Bytes();
    std::copy(r.begin(), r.end(),
              bytes.begin() + kAlarmDataHeaderBytes + i * kAlarmDataRecordBytes);
  }
  // Made afresh: whatever has its name (a FIFO would hold the open, a symbolic link would have
  // its target written, the old file a swap left there) is no rewrite of this process's going on.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  // Locked while written: a copy running elsewhere (another machine on a share) that sees it
  // leaves it alone although no process of this id runs there.
  (void)platform::Flock(fd, LOCK_EX | LOCK_NB);
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

int Rename(const CAlarmDatabase::RenameCall& call, const std::string& from, const std::string& to,
           unsigned flags) {
  return call ? call(from.c_str(), to.c_str(), flags)
              : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

enum class Placed { kFailed, kNew, kSwapped };

// Puts a rewrite's written temporary file in place of the database, swapped with it when
// fileExists (kSwapped: the old file has the temporary name now).
Placed PutInPlace(const CAlarmDatabase::RenameCall& call, const std::string& temp,
                  const std::string& path, bool fileExists) {
  // A file made or removed since it was read (by a copy without the lock) is met the other way.
  for (int tries = 0; tries < 3; ++tries) {
    if (Rename(call, temp, path, fileExists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
      return fileExists ? Placed::kSwapped : Placed::kNew;
    }
    if (errno == (fileExists ? ENOENT : EEXIST)) {
      fileExists = !fileExists;
      continue;
    }
    if (errno != EINVAL && errno != ENOSYS) {
      return Placed::kFailed;
    }
    break;
  }
  // A file system or kernel that cannot swap two files (some network shares): renamed over the
  // old one, whose records added meanwhile by a copy without the lock are then lost.
  DebugPrint("CAlarmDatabase: %s not swapped in (errno %d), renamed over the old file\n",
             path.c_str(), errno);
  return std::rename(temp.c_str(), path.c_str()) == 0 ? Placed::kNew : Placed::kFailed;
}

// Reads the file a swap displaced into *records: false when it is no valid database. One that is
// gone (a copy on another machine of a share took it for a leftover) holds nothing.
bool ReadDisplaced(const std::string& temp, std::vector<AlarmDataRecord>* records) {
  std::vector<std::uint8_t> bytes;
  int error = 0;
  if (!ReadWhole(temp, &bytes, &error)) {
    records->clear();
    return error == ENOENT;
  }
  auto parsed = ParseAlarmData(bytes);
  if (!parsed) {
    return false;
  }
  *records = std::move(*parsed);
  return true;
}

// How many times a rewrite puts its file in place while the file it displaces holds records
// added meanwhile. Only copies that went on without the lock add them, each with a rewrite of
// its own, so a second swap finds its own first file nearly always; the bound ends a rewrite
// that other copies keep outrunning (eight of them appending without a pause took up to 30).
constexpr int kAlarmDataSwapRounds = 8;

}  // namespace

CAlarmDatabase g_AlarmDatabase;

std::array<std::uint8_t, kAlarmDataRecordBytes> AlarmDataRecord::Bytes() const {
  std::array<std::uint8_t, kAlarmDataRecordBytes> out{};
  const auto time = StartTime.Bytes();
  std::copy(time.begin(), time.end(), out.begin() + 4);
  std::memcpy(out.data() + 20, szFileName.data(), kAlarmDataPathBytes);
  PutU32(out, 280, dwFrames);
  std::memcpy(out.data() + 284, szServer.data(), kAlarmDataServerBytes);
  return out;
}

AlarmDataRecord AlarmDataRecord::Parse(std::span<const std::uint8_t, kAlarmDataRecordBytes> bytes) {
  AlarmDataRecord r;
  std::array<std::uint16_t, 8> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = GetU16(bytes, 4 + 2 * i);
  }
  r.StartTime = {words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
  std::memcpy(r.szFileName.data(), bytes.data() + 20, kAlarmDataPathBytes);
  r.dwFrames = GetU32(bytes, 280);
  std::memcpy(r.szServer.data(), bytes.data() + 284, kAlarmDataServerBytes);
  return r;
}

std::string AlarmDataRecord::FileName() const {
  return TextOf(szFileName);
}
std::string AlarmDataRecord::Server() const {
  return TextOf(szServer);
}
void AlarmDataRecord::SetFileName(const std::string& path) {
  CopyText(szFileName, path, kAlarmDataPathBytes - 1);
}
void AlarmDataRecord::SetServer(const std::string& server) {
  CopyText(szServer, server, kAlarmDataServerBytes);
}

std::optional<std::vector<AlarmDataRecord>> ParseAlarmData(std::span<const std::uint8_t> bytes,
                                                           AlarmDataError* error) {
  auto fail = [error](AlarmDataError e) -> std::optional<std::vector<AlarmDataRecord>> {
    if (error != nullptr) {
      *error = e;
    }
    return std::nullopt;
  };
  if (bytes.size() < kAlarmDataHeaderBytes) {
    return fail(AlarmDataError::kUnreadable);
  }
  if (GetU16(bytes, 0) != kAlarmDataMagic) {
    return fail(AlarmDataError::kBadMagic);
  }
  const std::size_t count = GetU16(bytes, 2);
  if ((bytes.size() - kAlarmDataHeaderBytes) / kAlarmDataRecordBytes < count) {
    return fail(AlarmDataError::kTruncated);
  }
  std::vector<AlarmDataRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back(
        AlarmDataRecord::Parse(bytes.subspan(kAlarmDataHeaderBytes + i * kAlarmDataRecordBytes)
                                   .first<kAlarmDataRecordBytes>()));
  }
  if (error != nullptr) {
    *error = AlarmDataError::kNone;
  }
  return records;
}

std::vector<AlarmDataRecord> AlarmListToWriteBack(std::span<const AlarmDataRecord> edited,
                                                  std::span<const AlarmDataRecord> loaded,
                                                  std::span<const AlarmDataRecord> current) {
  std::vector<AlarmDataRecord> result(edited.begin(), edited.end());
  const std::vector<AlarmDataRecord> added = RecordsNotAmong(loaded, current);
  result.insert(result.end(), added.begin(), added.end());
  return result;
}

std::optional<int> AlarmDataTempFilePid(std::string_view name) {
  const std::string_view prefix = kAlarmDataFileName;
  const std::string_view suffix = ".tmp";
  if (name.size() <= prefix.size() + 1 + suffix.size() || !name.starts_with(prefix) ||
      name[prefix.size()] != '.' || !name.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(prefix.size() + 1, name.size() - prefix.size() - 1 - suffix.size());
  if (digits.front() < '1' || digits.front() > '9') {
    return std::nullopt;
  }
  int pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return pid;
}

void CAlarmDatabase::SetProgramDir(std::string dir) {
  std::lock_guard lock(m_mutex);
  dir = platform::WithTrailingSlash(std::move(dir));
  m_strProgramDir = std::move(dir);
}

std::string CAlarmDatabase::FullName() const {
  std::lock_guard lock(m_mutex);
  return m_strProgramDir + kAlarmDataFileName;
}

void CAlarmDatabase::SetRenameCall(RenameCall call) {
  std::lock_guard lock(m_mutex);
  m_rename = std::move(call);
}

platform::IClock& CAlarmDatabase::Clock() const {
  platform::IClock* clock = m_clock;
  return clock != nullptr ? *clock : platform::RealClock();
}

void CAlarmDatabase::SetRecordStartTime(const SystemTime& time) {
  std::lock_guard lock(m_mutex);
  m_Record.StartTime = time;
}

void CAlarmDatabase::SetRecordFileName(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_Record.SetFileName(path);
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::ReadLocked(AlarmDataError* error) {
  std::vector<std::uint8_t> bytes;
  int err = 0;
  if (!ReadWhole(m_strProgramDir + kAlarmDataFileName, &bytes, &err)) {
    *error = err == ENOENT ? AlarmDataError::kMissing : AlarmDataError::kUnreadable;
    return std::nullopt;
  }
  return ParseAlarmData(bytes, error);
}

bool CAlarmDatabase::WriteLocked(std::vector<AlarmDataRecord> records,
                                 const std::optional<std::vector<AlarmDataRecord>>& read,
                                 bool folderLocked) {
  if (records.size() > kAlarmDataMaxRecords) {
    return false;
  }
  const std::string path = m_strProgramDir + kAlarmDataFileName;
  // Of this process's own: another copy's rewrite under a lock that could not be taken does not
  // write into it.
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  // The records whose place in the list is settled: those read (kept, or deleted on purpose),
  // those this rewrite adds, and those taken from a file it displaced.
  std::vector<AlarmDataRecord> known = read.value_or(std::vector<AlarmDataRecord>{});
  const std::vector<AlarmDataRecord> own = RecordsNotAmong(known, records);
  known.insert(known.end(), own.begin(), own.end());
  bool fileExists = read.has_value();
  for (int round = 1;; ++round) {
    const Placed placed = WriteDatabaseFile(temp, records)
                              ? PutInPlace(m_rename, temp, path, fileExists)
                              : Placed::kFailed;
    if (placed == Placed::kFailed) {
      ::unlink(temp.c_str());
      DebugPrint("CAlarmDatabase: %s not written\n", path.c_str());
      return false;
    }
    if (placed == Placed::kNew) {
      break;
    }
    // The file displaced is under the temporary name now. Another copy that went on without
    // the lock may have put its list in place since this rewrite read the file: its records
    // would be lost with it.
    std::vector<AlarmDataRecord> displaced;
    if (!ReadDisplaced(temp, &displaced)) {
      // No valid database, put there meanwhile: it is not replaced. Swapped back.
      if (Rename(m_rename, temp, path, RENAME_EXCHANGE) != 0) {
        DebugPrint("CAlarmDatabase: %s, no valid database, not put back from %s (errno %d)\n",
                   path.c_str(), temp.c_str(), errno);
        return false;
      }
      ::unlink(temp.c_str());
      DebugPrint("CAlarmDatabase: %s is no valid database, not written\n", path.c_str());
      return false;
    }
    std::vector<AlarmDataRecord> added = RecordsNotAmong(known, displaced);
    ::unlink(temp.c_str());
    if (added.empty()) {
      break;
    }
    const std::size_t room = kAlarmDataMaxRecords - records.size();
    if (round == kAlarmDataSwapRounds || room == 0) {
      DebugPrint("CAlarmDatabase: %s: %zu records another copy added meanwhile not kept\n",
                 path.c_str(), added.size());
      break;
    }
    if (added.size() > room) {
      DebugPrint("CAlarmDatabase: %s full, %zu records another copy added meanwhile not kept\n",
                 path.c_str(), added.size() - room);
      added.resize(room);
    }
    DebugPrint("CAlarmDatabase: %s: %zu records another copy added meanwhile taken in\n",
               path.c_str(), added.size());
    records.insert(records.end(), added.begin(), added.end());
    known.insert(known.end(), added.begin(), added.end());
    fileExists = true;
  }
  if (folderLocked) {
    RemoveLeftoverTempFiles();
  }
  return true;
}

void CAlarmDatabase::RemoveLeftoverTempFiles() const {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(m_strProgramDir.c_str()), ::closedir);
  if (!dir) {
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (const std::optional<int> pid = AlarmDataTempFilePid(entry->d_name)) {
      RemoveIfLeftOver(m_strProgramDir, entry->d_name, *pid);
    }
  }
}

bool CAlarmDatabase::AppendRecord(std::uint32_t frames, const std::string& server) {
  std::lock_guard lock(m_mutex);
  AlarmDataRecord record = m_Record;
  record.dwFrames = frames;
  record.SetServer(server);
  return AppendLocked(std::span(&record, 1)).front();
}

std::vector<bool> CAlarmDatabase::AppendRecords(std::span<const AlarmDataRecord> records) {
  std::lock_guard lock(m_mutex);
  return AppendLocked(records);
}

std::vector<bool> CAlarmDatabase::AppendLocked(std::span<const AlarmDataRecord> records) {
  std::vector<bool> held(records.size(), false);
  const DatabaseLock folderLock(m_strProgramDir + kAlarmDataLockName, Clock(), Clock().Ticks(),
                                kAlarmDataAppendLockWaitMs);
  AlarmDataError error = AlarmDataError::kNone;
  const auto read = ReadLocked(&error);
  if (!read && error != AlarmDataError::kMissing) {
    DebugPrint("CAlarmDatabase::AppendRecord: existing file refused, record not added\n");
    return held;
  }
  auto list = read.value_or(std::vector<AlarmDataRecord>{});
  // A record file the list names already is not entered again: the alarm recorder and the
  // start-up finish enter a record before its file looks finished, so a kill in between leaves
  // an entry whose file the next start finishes and would enter a second time.
  std::unordered_set<std::string> named;
  for (const AlarmDataRecord& record : list) {
    if (std::optional<std::string> name = SureName(record)) {
      named.insert(std::move(*name));
    }
  }
  std::vector<std::size_t> fresh;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::optional<std::string> name = SureName(records[i]);
    if (!name || named.insert(*name).second) {
      fresh.push_back(i);
    } else {
      held[i] = true;
    }
  }
  const std::size_t room =
      kAlarmDataMaxRecords - std::min<std::size_t>(list.size(), kAlarmDataMaxRecords);
  const std::size_t count = std::min(room, fresh.size());
  if (count < fresh.size()) {
    DebugPrint("CAlarmDatabase::AppendRecord: database full, %zu records not added\n",
               fresh.size() - count);
  }
  if (count == 0) {
    return held;
  }
  for (const std::size_t i : std::span(fresh).first(count)) {
    list.push_back(records[i]);
    list.back().dwFrames = std::min(records[i].dwFrames, kAlarmDataMaxFrames);
  }
  if (!WriteLocked(std::move(list), read, folderLock.Held())) {
    return held;
  }
  for (const std::size_t i : std::span(fresh).first(count)) {
    held[i] = true;
  }
  return held;
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadList(AlarmDataError* error) {
  const std::uint32_t since = Clock().Ticks();
  std::lock_guard lock(m_mutex);
  return LoadLocked(error, since);
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadListForPage(AlarmDataError* error) {
  const std::uint32_t since = Clock().Ticks();
  std::lock_guard lock(m_mutex);
  auto records = LoadLocked(error, since);
  m_LoadedList = records.value_or(std::vector<AlarmDataRecord>{});
  return records;
}

std::optional<std::vector<AlarmDataRecord>> CAlarmDatabase::LoadLocked(AlarmDataError* error,
                                                                       std::uint32_t since) {
  const DatabaseLock folderLock(m_strProgramDir + kAlarmDataLockName, Clock(), since,
                                kAlarmDataListLockWaitMs);
  AlarmDataError local = AlarmDataError::kNone;
  auto records = ReadLocked(&local);
  if (!records && local == AlarmDataError::kMissing &&
      WriteLocked({}, std::nullopt, folderLock.Held())) {
    records.emplace();
    local = AlarmDataError::kNone;
  }
  if (error != nullptr) {
    *error = local;
  }
  return records;
}

bool CAlarmDatabase::ReadAll() {
  if (m_bListChanged == 0) {
    m_List.clear();
    m_LoadedList.clear();
    return true;
  }
  const std::uint32_t since = Clock().Ticks();
  std::unique_lock lock(m_mutex);
  std::optional<DatabaseLock> folderLock;
  folderLock.emplace(m_strProgramDir + kAlarmDataLockName, Clock(), since,
                     kAlarmDataListLockWaitMs);
  AlarmDataError error = AlarmDataError::kNone;
  auto current = ReadLocked(&error);
  if (!current) {
    if (error == AlarmDataError::kBadMagic) {
      return false;
    }
    if (error != AlarmDataError::kMissing) {
      folderLock.reset();
      lock.unlock();
      platform::ShowMessageBox("Read alarm database file is failed", {}, platform::MB_OK);
      return false;
    }
  }
  std::vector<AlarmDataRecord> result =
      AlarmListToWriteBack(m_List, m_LoadedList, current.value_or(std::vector<AlarmDataRecord>{}));
  if (result.size() > kAlarmDataMaxRecords ||
      !WriteLocked(std::move(result), current, folderLock->Held())) {
    return false;
  }
  m_bListChanged = 0;
  m_List.clear();
  m_LoadedList.clear();
  return true;
}

bool CAlarmDatabase::StoreOnlineUsers(std::span<const std::uint8_t> body) {
  m_OnlineUsers = {};
  if (body.size() > kOnlineUserCount * kOnlineUserBytes) {
    return false;
  }
  std::array<std::uint8_t, kOnlineUserCount * kOnlineUserBytes> table{};
  std::copy(body.begin(), body.end(), table.begin());
  for (std::size_t i = 0; i < kOnlineUserCount; ++i) {
    const std::span<const std::uint8_t> entry =
        std::span(table).subspan(i * kOnlineUserBytes, kOnlineUserBytes);
    OnlineUser& user = m_OnlineUsers[i];
    std::memcpy(user.szName.data(), entry.data(), user.szName.size());
    user.dwAddress = GetU32(entry, 16);
    user.dwLevel = GetU32(entry, 20);
    std::copy(entry.begin() + 24, entry.end(), user.abyOther.begin());
    m_byUsed[i] = user.szName[0] != '\0' ? 1 : 0;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> FetchOnlineUsers(const std::string& sessionId,
                                                          const platform::StopToken& stop) {
  CCgiUrl url(CgiIndex::kCgiGetOnlineUser);
  net::AddSessionId(url, sessionId);
  std::vector<std::uint8_t> reply(kPentaReplyCapacity);
  std::uint32_t length = 0;
  net::CgiExchange exchange = net::MakeCgiExchange(url, kOnlineUserTimeoutSeconds, stop);
  exchange.reply = reply;
  exchange.replyLength = &length;
  if (net::SendCgiRequest(exchange) != 1) {
    return std::nullopt;
  }
  reply.resize(std::min<std::size_t>(length, reply.size()));
  return reply;
}

bool CAlarmDatabase::QueryDevice(const std::string& sessionId, bool reportFailure) {
  const std::optional<std::vector<std::uint8_t>> reply = FetchOnlineUsers(sessionId);
  if (!reply) {
    if (reportFailure)
      platform::ShowMessageBox("Send command to device is failed !!", {}, platform::MB_OK);
    return false;
  }
  return StoreOnlineUsers(*reply);
}
