#include "media/record/unfinished_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "app/app_seams.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/vs4_writer.h"
#include "platform/file_descriptor.h"

namespace {

using platform::FileDescriptor;
using platform::ReadAllAt;

std::string ErrorText(int error) {
  return std::strerror(error);
}

bool IsPermissionError(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

// The header of the record of no frame that an alarm record cut before its first write
// becomes: as the recorder writes one for an alarm over before its first frame, its time and
// kind from the file's name, the session's values from the settings. Its tick seconds are not
// known: 0.
Vs4FileHeader EmptyAlarmHeader(const RecordFileName& name, const RecordSettings& settings) {
  Vs4FileHeader header;
  header.abyServerAddress = ServerAddressBytes(settings.serverAddress);
  header.byResolution = 0;
  header.byRecordKind = static_cast<std::uint8_t>(RecordKind::kAlarm);
  header.FirstFrameTime = name.time;
  header.dwFormatTag = name.videoFormat == 4 ? kVs4FormatMpeg4 : kVs4FormatJpeg;
  header.byAvOption = settings.avOption;
  return header;
}

// One record file, looked at and acted on through one descriptor: opened without following a
// link and without waiting (a FIFO renamed over a record file must not hold up the start-up),
// for writing when the program may write it, and locked when it is.
class OpenedRecord {
 public:
  OpenedRecord(const std::string& path, const RecordFileCalls& calls)
      : m_path(path), m_file(Open(path, calls)) {}

  // Why it cannot be looked at, or "" when it can.
  std::string LookError() const {
    if (m_file.Get() < 0) {
      return m_openError == ELOOP ? "a symbolic link"
                                  : "cannot be opened (" + ErrorText(m_openError) + ")";
    }
    if (!m_stat) {
      return "cannot be looked at (" + ErrorText(m_statError) + ")";
    }
    if (!S_ISREG(m_stat->st_mode)) {
      return "not a regular file";
    }
    return {};
  }

  // Takes the lock; false when another copy of the program holds it (EWOULDBLOCK). Any other
  // refusal leaves the file not to be written, with the reason.
  bool Lock(const RecordFileCalls& calls) {
    if (!m_writable) {
      return true;
    }
    if (calls.flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0) {
      return true;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
      return false;
    }
    m_writable = false;
    m_writeError = "cannot be locked (" + ErrorText(error) + ")";
    return true;
  }

  int Fd() const { return m_file.Get(); }
  std::uint64_t Size() const { return static_cast<std::uint64_t>(m_stat->st_size); }
  // Why the file may not be written, or "" when it may.
  const std::string& WriteError() const { return m_writeError; }

  // Removes the file when its name still names the file locked; the name's file may have been
  // replaced since it was opened, and the system removes by name only.
  UnfinishedResult Remove(std::string& reason) const {
    struct stat now {};
    if (::lstat(m_path.c_str(), &now) != 0 || now.st_dev != m_stat->st_dev ||
        now.st_ino != m_stat->st_ino) {
      reason = "its name names another file now";
      return UnfinishedResult::kLeftAlone;
    }
    if (::unlink(m_path.c_str()) != 0) {
      reason = "cannot be removed (" + ErrorText(errno) + ")";
      return UnfinishedResult::kFailed;
    }
    return UnfinishedResult::kRemoved;
  }

 private:
  int Open(const std::string& path, const RecordFileCalls& calls) {
    constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd = calls.open(path, O_RDWR | kFlags, 0);
    m_writable = fd >= 0;
    if (fd < 0) {
      m_openError = errno;
      m_writeError = "may not be written (" + ErrorText(m_openError) + ")";
      if (IsPermissionError(m_openError)) {
        // Looked at all the same, to be named only when it is a record cut short.
        fd = calls.open(path, O_RDONLY | kFlags, 0);
        m_openError = fd < 0 ? errno : 0;
      }
    }
    if (fd >= 0) {
      struct stat info {};
      if (::fstat(fd, &info) == 0) {
        m_stat = info;
      } else {
        m_statError = errno;
      }
    }
    return fd;
  }

  std::string m_path;
  bool m_writable = false;
  int m_openError = 0;
  int m_statError = 0;
  std::string m_writeError;
  std::optional<struct stat> m_stat;
  FileDescriptor m_file;
};

// A 0-byte file: a record of the program's own naming cut before its first write.
UnfinishedRecord FinishEmptyFile(OpenedRecord& file, UnfinishedRecord record,
                                 const RecordSettings& settings) {
  const auto name = ParseRecordFileName(std::filesystem::path(record.path).filename().string());
  if (!name) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "0 bytes, and not named as the program names its records";
    return record;
  }
  if (!file.WriteError().empty()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "a record cut before its first write, but it " + file.WriteError();
    return record;
  }
  if (name->kind != RecordKind::kAlarm) {
    record.result = file.Remove(record.reason);
    return record;
  }
  record.header = EmptyAlarmHeader(*name, settings);
  std::vector<std::uint8_t> scratch;
  const auto sink = RecordSinkOver(file.Fd());
  const bool written = WriteVs4End(*sink, kVs4HeaderBytes, {}, record.header, scratch, true);
  record.result = written ? UnfinishedResult::kFinished : UnfinishedResult::kFailed;
  record.reason = written ? "cut before its first write: the record of no frame"
                          : "not written (" + ErrorText(errno) + ")";
  return record;
}

// A file of a header and more.
UnfinishedRecord FinishRecord(OpenedRecord& file, UnfinishedRecord record) {
  const std::uint64_t size = file.Size();
  std::array<std::uint8_t, kVs4HeaderBytes> headerBytes{};
  if (size < kVs4HeaderBytes || !ReadAllAt(file.Fd(), 0, headerBytes)) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "shorter than a record's header";
    return record;
  }
  const Vs4FileHeader header = Vs4FileHeader::Parse(headerBytes);
  std::array<std::uint8_t, kVs4TrailerBytes> trailer{};
  if (!IsRecordingHeader(header) ||
      (size == kVs4HeaderBytes + kVs4TrailerBytes &&
       ReadAllAt(file.Fd(), kVs4HeaderBytes, trailer) && trailer == decltype(trailer){})) {
    return record;  // a finished record (the 80 bytes of no frame too), or none of ours
  }
  const int fd = file.Fd();
  const Vs4CutRecord cut =
      ClassifyCutRecord(headerBytes, size, [fd](std::uint64_t offset, std::span<std::uint8_t> out) {
        return ReadAllAt(fd, offset, out);
      });
  if (!cut.IsCut()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "damaged: " + Vs4CutText(cut);
    return record;
  }
  if (!file.WriteError().empty()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = "a record cut short with " + std::to_string(cut.whole.index.size()) +
                    " whole frames (" + Vs4CutText(cut) + "), but it " + file.WriteError();
    return record;
  }
  record.header = cut.finished;
  record.droppedBytes = cut.tailBytes;
  record.reason = Vs4CutText(cut);
  if (cut.whole.index.empty() &&
      header.byRecordKind != static_cast<std::uint8_t>(RecordKind::kAlarm) &&
      size < kVs4HeaderBytes + kVs4DescriptorBytes) {
    // A header and at most part of a descriptor: as a stop leaves a record of no frame, no file.
    record.result = file.Remove(record.reason);
    return record;
  }
  std::vector<std::uint8_t> scratch;
  const auto sink = RecordSinkOver(fd);
  if (!WriteVs4End(*sink, cut.whole.end, cut.whole.index, cut.finished, scratch, true)) {
    record.result = UnfinishedResult::kFailed;
    record.reason = "not written (" + ErrorText(errno) + ")";
    return record;
  }
  record.result = UnfinishedResult::kFinished;
  return record;
}

std::string TraceText(const UnfinishedRecord& record) {
  const std::string head = "FinishUnfinishedRecords : " + record.path;
  switch (record.result) {
    case UnfinishedResult::kFinished:
      return head + " finished (" + std::to_string(record.header.dwFrameCount) + " frames, " +
             record.reason + ", " + std::to_string(record.droppedBytes) +
             " bytes after them cut away) \n";
    case UnfinishedResult::kRemoved:
      return head + " held no frame and is removed \n";
    case UnfinishedResult::kInUse:
      return head + " is in use by another copy of the program, left alone \n";
    case UnfinishedResult::kLeftAlone:
      return head + " left alone: " + record.reason + " \n";
    case UnfinishedResult::kFailed:
      return head + " could not be finished: " + record.reason + " \n";
    case UnfinishedResult::kNotUnfinished:
      break;
  }
  return {};
}

}  // namespace

std::string AlarmEntryServer(const std::array<std::uint8_t, 4>& headerAddress,
                             const std::string& settingsServer) {
  if (ServerAddressBytes(settingsServer) == headerAddress) {
    return settingsServer;
  }
  if (headerAddress == std::array<std::uint8_t, 4>{}) {
    return {};  // a host name, but not the settings' server (theirs is an address)
  }
  return std::to_string(headerAddress[0]) + "." + std::to_string(headerAddress[1]) + "." +
         std::to_string(headerAddress[2]) + "." + std::to_string(headerAddress[3]);
}

UnfinishedRecord FinishUnfinishedRecord(const std::string& path, const RecordSettings& settings,
                                        const RecordFileCalls& calls) {
  UnfinishedRecord record;
  record.path = path;
  OpenedRecord file(path, calls);
  if (const std::string error = file.LookError(); !error.empty()) {
    record.result = UnfinishedResult::kLeftAlone;
    record.reason = error;
    return record;
  }
  if (!file.Lock(calls)) {
    record.result = UnfinishedResult::kInUse;
    return record;
  }
  return file.Size() == 0 ? FinishEmptyFile(file, std::move(record), settings)
                          : FinishRecord(file, std::move(record));
}

std::vector<UnfinishedRecord> FinishUnfinishedRecords(const std::string& folder,
                                                      const std::string& programDir,
                                                      const RecordSettings& settings,
                                                      const RecordFileCalls& calls) {
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".vs4") {
      paths.push_back(it->path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<UnfinishedRecord> found;
  std::vector<AlarmDataRecord> entries;
  for (const std::string& path : paths) {
    UnfinishedRecord record = FinishUnfinishedRecord(path, settings, calls);
    if (record.result == UnfinishedResult::kNotUnfinished) {
      continue;
    }
    app::TraceLine(TraceText(record));
    if (record.result == UnfinishedResult::kFinished &&
        record.header.byRecordKind == static_cast<std::uint8_t>(RecordKind::kAlarm)) {
      AlarmDataRecord& entry = entries.emplace_back();
      entry.StartTime = record.header.FirstFrameTime;
      entry.SetFileName(path);
      entry.dwFrames = record.header.dwFrameCount;
      entry.SetServer(AlarmEntryServer(record.header.abyServerAddress, settings.serverAddress));
    }
    found.push_back(std::move(record));
  }
  if (!entries.empty()) {
    g_AlarmDatabase.SetProgramDir(programDir);
    const std::size_t entered = g_AlarmDatabase.AppendRecords(entries);
    if (entered < entries.size()) {
      app::TraceLine("FinishUnfinishedRecords : " + std::to_string(entries.size() - entered) +
                     " alarm records were not entered in the alarm database \n");
    }
  }
  return found;
}
