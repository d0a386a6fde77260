// The finishing of records cut short, over any file: afterwards the file is as it was, or a
// finished record that reads back whose frames are, byte for byte, the whole frames the file
// began with (and its header the file's, but its frame count and end second; a header a stop
// had finished stays byte for byte, over all the frames it counts), or gone when it held no more
// than a header and part of a descriptor of a user or schedule record, or nothing under a user
// or schedule record's name. A file changes only when the record format's classifier calls it a
// record cut short (or it is empty), and a file that reads back as a record never changes; one
// whose finish was cut after its index and trailer gets its header only. The first input byte
// picks the file's name; the rest are its bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "media/record/unfinished_records.h"
#include "media/record/vs4_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const auto path = base / ("kavelin-fuzz-unfinished-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return path;
  }();
  return folder;
}

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Finished: a record that reads back, its frames the whole frames the file began with.
void CheckFinished(const Bytes& before, const Bytes& after, bool userOrScheduleName) {
  const auto file = ReadVs4(after);
  Require(file.has_value());
  if (before.empty()) {
    // A 0-byte alarm record of the program's naming: the record of no frame.
    Require(!userOrScheduleName && after.size() == kVs4HeaderBytes + kVs4TrailerBytes);
    return;
  }
  const Vs4WholeFrames whole = ScanWholeFrames(before);
  Require(file->frames.size() == whole.index.size());
  const std::size_t indexAt =
      after.size() - (file->frames.size() * kVs4IndexEntryBytes + kVs4TrailerBytes);
  Require(indexAt == whole.end && indexAt <= before.size());
  Require(std::equal(after.begin() + kVs4HeaderBytes,
                     after.begin() + static_cast<std::ptrdiff_t>(indexAt),
                     before.begin() + kVs4HeaderBytes));
  Vs4FileHeader expected = Vs4FileHeader::Parse(std::span(before).first<kVs4HeaderBytes>());
  if (IsFinishedHeader(expected)) {
    // A stop's header, kept: the index and trailer written after the frames it counts.
    Require(file->header == expected && file->frames.size() == expected.dwFrameCount);
    Require(std::equal(after.begin(), after.begin() + kVs4HeaderBytes, before.begin()));
    return;
  }
  expected.dwFrameCount = file->header.dwFrameCount;
  expected.dwEndSecond = file->header.dwEndSecond;
  Require(file->header == expected);
  for (const Vs4Finding& finding : CheckVs4Record(*file)) {
    Require(finding.fault != Vs4Fault::kSecondsBackwards &&
            finding.fault != Vs4Fault::kSecondsDisagree);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static constexpr std::array<const char*, 4> kNames = {
      "USER_MP4_260514T102030_ab12.vs4", "SCH_MJPEG_260514T102030_ab12_2.vs4",
      "ALARM_MP4_260514T102030_ab12.vs4", "other.vs4"};
  const std::size_t pick = data[0] % kNames.size();
  const bool userOrScheduleName = pick < 2;
  const Bytes before(data + 1, data + size);
  const std::filesystem::path path = Folder() / kNames[pick];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(before.data()),
              static_cast<std::streamsize>(before.size()));
  }
  RecordSettings settings;
  settings.serverAddress = "10.0.0.7";
  FinishUnfinishedRecord(path.string(), settings);
  if (!std::filesystem::exists(path)) {
    constexpr std::size_t kKind = 17;
    const bool userOrSchedule =
        before.empty() ? userOrScheduleName
                       : before.size() >= kVs4HeaderBytes &&
                             (before[kKind] == static_cast<std::uint8_t>(RecordKind::kUser) ||
                              before[kKind] == static_cast<std::uint8_t>(RecordKind::kSchedule));
    Require(userOrSchedule && before.size() < kVs4HeaderBytes + kVs4DescriptorBytes);
    return 0;
  }
  const Bytes after = ReadBytes(path);
  if (after != before) {
    const Vs4CutRecord cut = ClassifyCutRecord(before);
    Require(before.empty() || cut.IsCut());
    Require(!ReadVs4(before).has_value());
    CheckFinished(before, after, userOrScheduleName);
    // A finish cut after its index and trailer: they stay as they are, only the header changes.
    Require(!cut.endWritten || (after.size() == before.size() &&
                                std::equal(after.begin() + kVs4HeaderBytes, after.end(),
                                           before.begin() + kVs4HeaderBytes)));
  }
  std::filesystem::remove(path);
  return 0;
}
