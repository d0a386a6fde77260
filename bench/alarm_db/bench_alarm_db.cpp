// The alarm list's append as the alarm recorder makes it at the end of an alarm record: one
// entry added to a list of n entries (60,000: 19 MB, near the most the list holds), read,
// rewritten and synced in the program folder, on the alarm thread. The peers write the same
// bytes as one plain file, synced and renamed over the old one, with and without a sync of the
// folder after the rename: what any rewrite of the whole list costs at the least.
//
// The folder is the system's temporary folder, or the one given by KAVELIN_BENCH_DIR (a disk
// of the kind the program folder lies on: the sync's cost is the disk's). Each iteration starts
// from the same list, written and synced beforehand outside the time measured.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/alarm_db/alarm_database.h"

namespace {

std::filesystem::path BenchDir() {
  const char* root = std::getenv("KAVELIN_BENCH_DIR");
  const std::filesystem::path dir =
      (root != nullptr ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) /
      ("kavelin_bench_alarm_db_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// An entry as the alarm recorder writes it, for the i-th alarm of a long run of them.
AlarmDataRecord Entry(std::size_t i) {
  AlarmDataRecord record;
  const auto part = [](std::size_t value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
  };
  const std::size_t day = 1 + i / 1440 % 28;
  record.StartTime = {2026,
                      11,
                      0,
                      static_cast<std::uint16_t>(day),
                      static_cast<std::uint16_t>(i / 60 % 24),
                      static_cast<std::uint16_t>(i % 60),
                      static_cast<std::uint16_t>(i * 7 % 60),
                      0};
  record.SetFileName("/home/operator/Desktop/Record/ALARM_MP4_2611" + part(day) + "T" +
                     part(i / 60 % 24) + part(i % 60) + part(i * 7 % 60) + "_" +
                     std::to_string(1000 + i / 3600) + ".vs4");
  record.dwFrames = static_cast<std::uint32_t>(300 + i % 17000);
  record.SetServer("192.168.1.20");
  return record;
}

std::vector<std::uint8_t> ListBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes = {0x87, 0x99, static_cast<std::uint8_t>(count),
                                     static_cast<std::uint8_t>(count >> 8)};
  bytes.reserve(4 + count * kAlarmDataRecordBytes);
  for (std::size_t i = 0; i < count; ++i) {
    const auto record = Entry(i).Bytes();
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

bool WriteSynced(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

bool SyncFolder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return ok;
}

void BM_AppendOneEntry(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path dir = BenchDir();
  const std::string file = (dir / kAlarmDataFileName).string();
  const std::vector<std::uint8_t> list = ListBytes(count);
  CAlarmDatabase db;
  db.SetProgramDir(dir.string());
  const AlarmDataRecord entry = Entry(count);
  for (auto _ : state) {
    state.PauseTiming();
    if (!WriteSynced(file, list) || !SyncFolder(dir)) {
      state.SkipWithError("list not written");
      break;
    }
    db.SetRecordStartTime(entry.StartTime);
    db.SetRecordFileName(entry.FileName());
    state.ResumeTiming();
    if (!db.AppendRecord(entry.dwFrames, entry.Server())) {
      state.SkipWithError("append failed");
      break;
    }
  }
  if (std::filesystem::file_size(file) != list.size() + kAlarmDataRecordBytes) {
    state.SkipWithError("the entry was not appended");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(list.size()));
  std::filesystem::remove_all(dir);
}

// The peer: the list with its new entry written as a plain file, synced and renamed over the old
// one; with a sync of the folder after the rename when state.range(1) is 1.
void BM_WriteSyncRename(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const bool syncFolder = state.range(1) != 0;
  const std::filesystem::path dir = BenchDir();
  const std::string file = (dir / kAlarmDataFileName).string();
  const std::string temp = file + ".peer";
  const std::vector<std::uint8_t> list = ListBytes(count);
  std::vector<std::uint8_t> longer = ListBytes(count + 1);
  for (auto _ : state) {
    state.PauseTiming();
    if (!WriteSynced(file, list) || !SyncFolder(dir)) {
      state.SkipWithError("list not written");
      break;
    }
    state.ResumeTiming();
    if (!WriteSynced(temp, longer) || ::rename(temp.c_str(), file.c_str()) != 0 ||
        (syncFolder && !SyncFolder(dir))) {
      state.SkipWithError("peer write failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(list.size()));
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_AppendOneEntry)->Arg(60000)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSyncRename)
    ->Args({60000, 0})
    ->Args({60000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
