// The start-up finish of a record folder, timed as a whole process (farm-bench runs it): a
// folder of many finished records, which the finish only looks at, and a folder of records cut
// short on a disk whose every sync takes a while (a USB disk, a network share), which it finishes.
//
//   bench_start_finish make <folder> <count> [frames] [frame bytes] [cut]
//     fills folder with count records of frames frames of frame bytes each (default 3 of 1,000
//     bytes: 3,308 bytes a file), finished, or cut short after their last frame with "cut"; a
//     third of them alarm records.
//   bench_start_finish finish <folder> <program folder> [sync ms]
//     finishes the folder as a start does, each sync (of a record or of the alarm list) taking
//     sync ms more; says how long it took and what it found.
//   bench_start_finish [--benchmark_...]
//     a short run of both in a folder of its own, removed after: the test command's smoke run of
//     every benchmark.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/record/record_sink.h"
#include "media/record/unfinished_records.h"
#include "media/record/vs4_writer.h"
#include "platform/disk_sync.h"

namespace {

Vs4FileHeader RecordingHeader(RecordKind kind, const SystemTime& first) {
  Vs4FileHeader header;
  header.dwStartSecond = header.dwEndSecond = 5000;
  header.abyServerAddress = {192, 168, 7, 9};
  header.byResolution = 2;
  header.byRecordKind = static_cast<std::uint8_t>(kind);
  header.FirstFrameTime = first;
  header.dwFormatTag = kVs4FormatJpeg;
  header.byAvOption = 3;
  return header;
}

int Make(const std::filesystem::path& folder, int count, int frames, std::size_t frameBytes,
         bool cut) {
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> bytes(frameBytes, 0x5A);
  bytes[0] = 0;
  bytes[1] = 0;
  bytes[2] = 1;
  bytes[3] = 0xD0;  // a JPEG picture
  constexpr RecordKind kKinds[] = {RecordKind::kAlarm, RecordKind::kUser, RecordKind::kSchedule};
  for (int i = 0; i < count; ++i) {
    const RecordKind kind = kKinds[i % 3];
    // One record a second from 2026-05-01 00:00:00 on.
    SystemTime first{2026, 5, 0, 1, 0, 0, 0, 0};
    first.wDay = static_cast<std::uint16_t>(1 + i / 86400);
    first.wHour = static_cast<std::uint16_t>(i / 3600 % 24);
    first.wMinute = static_cast<std::uint16_t>(i / 60 % 60);
    first.wSecond = static_cast<std::uint16_t>(i % 60);
    std::string path = folder.string();
    path = BuildRecordFileName(path, kind, 0, first, "bnch");
    CVs4Writer writer;
    writer.Start(CreateRecordFile(path));
    const Vs4FileHeader header = RecordingHeader(kind, first);
    if (writer.WriteHeader(header) != Vs4Status::kOk) {
      std::fprintf(stderr, "%s cannot be written\n", path.c_str());
      return 1;
    }
    for (int f = 0; f < frames; ++f) {
      Vs4FrameDescriptor d;
      d.dwInterval = 40;
      d.dwFormatTag = kVs4FormatJpeg;
      d.byResolution = 2;
      d.StoreTime = first;
      writer.WriteFrame(d, bytes, kFrameKindJpeg, f == 0);
    }
    if (!cut && writer.Finish(header, header.dwStartSecond) != Vs4Status::kOk) {
      std::fprintf(stderr, "%s cannot be finished\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

int Finish(const std::string& folder, const std::string& programDir, int syncMs) {
  const RecordFileCalls calls = RecordFileCalls::System();
  if (syncMs > 0) {
    // Every sync of the process, the records' and the alarm list's, waits first.
    platform::SetSyncCall([syncMs](int fd, platform::SyncKind kind) {
      std::this_thread::sleep_for(std::chrono::milliseconds(syncMs));
      return kind == platform::SyncKind::kData ? ::fdatasync(fd) : ::fsync(fd);
    });
  }
  std::filesystem::create_directories(programDir);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<UnfinishedRecord> found =
      FinishUnfinishedRecords(folder, programDir, {"192.168.7.9", 3}, calls);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::size_t finished = 0;
  for (const UnfinishedRecord& record : found) {
    finished += record.result == UnfinishedResult::kFinished ? 1 : 0;
  }
  std::printf("%.3f s, %zu records named, %zu finished\n", took.count(), found.size(), finished);
  return 0;
}

// A few cut records made and finished, then the finished folder looked at once more.
int SmokeRun() {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("bench_start_finish." + std::to_string(::getpid()));
  int result = Make(root / "records", 30, 3, 1000, true);
  for (int pass = 0; pass < 2 && result == 0; ++pass) {
    result = Finish((root / "records").string(), (root / "program").string(), 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (std::all_of(args.begin(), args.end(),
                  [](const std::string& arg) { return arg.starts_with("--benchmark_"); })) {
    return SmokeRun();
  }
  if (args.size() >= 3 && args[0] == "make") {
    return Make(args[1], std::stoi(args[2]), args.size() > 3 ? std::stoi(args[3]) : 3,
                args.size() > 4 ? std::stoul(args[4]) : 1000, args.size() > 5 && args[5] == "cut");
  }
  if (args.size() >= 3 && args[0] == "finish") {
    return Finish(args[1], args[2], args.size() > 3 ? std::stoi(args[3]) : 0);
  }
  std::fprintf(stderr,
               "usage: bench_start_finish make <folder> <count> [frames] [frame bytes] [cut]\n"
               "       bench_start_finish finish <folder> <program folder> [sync ms]\n");
  return 2;
}
