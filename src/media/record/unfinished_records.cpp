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
#include <limits>
#include <span>

#include "app/app_seams.h"
#include "app/trace.h"
#include "media/alarm_db/alarm_database.h"
#include "platform/file_descriptor.h"

namespace {

using platform::FileDescriptor;
using platform::ReadAllAt;
using platform::WriteAllAt;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// The server text of an alarm entry: the header's address, or none for a host name.
std::string ServerText(const std::array<std::uint8_t, 4>& address) {
  if (address == std::array<std::uint8_t, 4>{}) {
    return {};
  }
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

// Writes the tail and the counts of a file cut short after its whole frames. The header's
// frame count is written last: a finish cut short in its turn leaves a file that still reads
// as unfinished, and the next start finishes it again the same way.
bool WriteFinish(int fd, const Vs4WholeFrames& whole, const Vs4FileHeader& header) {
  std::vector<std::uint8_t> tail;
  tail.reserve(whole.index.size() * kVs4IndexEntryBytes + kVs4TrailerBytes);
  for (const Vs4IndexEntry& entry : whole.index) {
    PutU32(tail, entry.dwOffset);
    PutU32(tail, entry.dwKind);
  }
  PutU32(tail, static_cast<std::uint32_t>(whole.index.size()));
  return ::ftruncate(fd, static_cast<off_t>(whole.end)) == 0 && WriteAllAt(fd, whole.end, tail) &&
         ::fsync(fd) == 0 && WriteAllAt(fd, 0, header.Bytes()) && ::fsync(fd) == 0;
}

const char* ResultText(UnfinishedResult result) {
  switch (result) {
    case UnfinishedResult::kNotUnfinished:
      return "not unfinished";
    case UnfinishedResult::kInUse:
      return "in use by another copy of the program, left alone";
    case UnfinishedResult::kFinished:
      return "finished";
    case UnfinishedResult::kRemoved:
      return "held no whole frame and is removed";
    case UnfinishedResult::kFailed:
      return "could not be finished";
  }
  return "?";
}

}  // namespace

UnfinishedRecord FinishUnfinishedRecord(const std::string& path) {
  UnfinishedRecord record;
  record.path = path;
  // Looked at through a descriptor of its own that holds the lock; written through a second
  // one only once it is known to be a record cut short (a read-only folder of finished records
  // is no failure).
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (file.Get() < 0) {
    return record;
  }
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
    record.result = UnfinishedResult::kInUse;
    return record;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) < kVs4HeaderBytes) {
    return record;
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  std::array<std::uint8_t, kVs4HeaderBytes> headerBytes{};
  if (!ReadAllAt(file.Get(), 0, headerBytes)) {
    return record;
  }
  Vs4FileHeader header = Vs4FileHeader::Parse(headerBytes);
  if (!IsRecordingHeader(header)) {
    return record;
  }
  // A finished record of no frame: its header and a trailer of 0.
  std::array<std::uint8_t, kVs4TrailerBytes> trailer{};
  if (size == kVs4HeaderBytes + kVs4TrailerBytes &&
      ReadAllAt(file.Get(), kVs4HeaderBytes, trailer) &&
      trailer == std::array<std::uint8_t, kVs4TrailerBytes>{}) {
    return record;
  }
  const Vs4WholeFrames whole =
      ScanWholeFrames(header, size, [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        return ReadAllAt(file.Get(), offset, out);
      });
  record.droppedBytes = size - whole.end;
  const auto frames = static_cast<std::uint32_t>(whole.index.size());
  if (frames == 0 && header.byRecordKind != static_cast<std::uint8_t>(RecordKind::kAlarm)) {
    // As a stop leaves such a record: no file.
    record.result =
        ::unlink(path.c_str()) == 0 ? UnfinishedResult::kRemoved : UnfinishedResult::kFailed;
    return record;
  }
  header.dwFrameCount = frames;
  if (frames > 0) {
    // The record ran until its last frame was filed.
    const std::int64_t filed =
        CalendarSeconds(whole.lastStoreTime) - CalendarSeconds(header.FirstFrameTime);
    if (filed > 0) {
      header.dwEndSecond = static_cast<std::uint32_t>(std::min<std::int64_t>(
          std::int64_t{header.dwStartSecond} + filed, std::numeric_limits<std::uint32_t>::max()));
    }
  }
  record.header = header;
  const FileDescriptor writer(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
  record.result = writer.Get() >= 0 && WriteFinish(writer.Get(), whole, header)
                      ? UnfinishedResult::kFinished
                      : UnfinishedResult::kFailed;
  return record;
}

std::vector<UnfinishedRecord> FinishUnfinishedRecords(const std::string& folder,
                                                      const std::string& programDir) {
  std::vector<std::string> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code typeError;
    if (it->path().extension() == ".vs4" && it->is_regular_file(typeError)) {
      paths.push_back(it->path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<UnfinishedRecord> found;
  for (const std::string& path : paths) {
    UnfinishedRecord record = FinishUnfinishedRecord(path);
    if (record.result == UnfinishedResult::kNotUnfinished) {
      continue;
    }
    app::TraceLine(FormatDebugText(
        "FinishUnfinishedRecords : %s %s (%u frames, %llu bytes of a frame cut short) \n",
        path.c_str(), ResultText(record.result), record.header.dwFrameCount,
        static_cast<unsigned long long>(record.droppedBytes)));
    if (record.result == UnfinishedResult::kFinished &&
        record.header.byRecordKind == static_cast<std::uint8_t>(RecordKind::kAlarm)) {
      g_AlarmDatabase.SetProgramDir(programDir);
      g_AlarmDatabase.SetRecordFileName(path);
      g_AlarmDatabase.SetRecordStartTime(record.header.FirstFrameTime);
      if (!g_AlarmDatabase.AppendRecord(record.header.dwFrameCount,
                                        ServerText(record.header.abyServerAddress))) {
        app::TraceLine(
            "FinishUnfinishedRecords : the alarm record was not entered in the alarm "
            "database \n");
      }
    }
    found.push_back(std::move(record));
  }
  return found;
}
