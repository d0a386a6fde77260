// Records cut short by a crash, a kill or a power cut are finished at the next start with their
// whole frames, in the record format, and only those: every file whose tail is not what a cut
// write leaves, every file in use, not regular, not to be written or not lockable, is left as
// it is, byte for byte and inode for inode. 0-byte records of the program's own naming are
// removed or, alarm ones, made the record of no frame with their entry.
#include "media/record/unfinished_records.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "app/app_seams.h"
#include "fakes/stream_packets.h"
#include "fakes/temp_folder.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/record_sink.h"
#include "media/record/vs4_writer.h"
#include "media/stamp_interval.h"
#include "platform/file_descriptor.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path, std::size_t limit = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  std::istreambuf_iterator<char> it(in), end;
  for (; it != end && bytes.size() < limit; ++it) {
    bytes.push_back(static_cast<std::uint8_t>(*it));
  }
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Concat(Bytes a, std::span<const std::uint8_t> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a file is, to tell that nothing touched it: its bytes (the first 4 MiB) and its inode's
// identity, size, mode, owner, links and times of change.
struct FileState {
  Bytes bytes;
  struct stat info {};
};

FileState StateOf(const std::filesystem::path& path) {
  FileState state;
  EXPECT_EQ(::lstat(path.c_str(), &state.info), 0) << path;
  if (S_ISREG(state.info.st_mode)) {
    state.bytes = ReadBytes(path, 4u << 20);
  }
  return state;
}

// renamed: the file was renamed since, which sets its inode's change time.
void ExpectUntouched(const FileState& before, const std::filesystem::path& path,
                     const std::string& name, bool renamed = false) {
  const FileState after = StateOf(path);
  EXPECT_EQ(after.bytes, before.bytes) << name;
  const struct stat& a = after.info;
  const struct stat& b = before.info;
  EXPECT_EQ(a.st_dev, b.st_dev) << name;
  EXPECT_EQ(a.st_ino, b.st_ino) << name;
  EXPECT_EQ(a.st_size, b.st_size) << name;
  EXPECT_EQ(a.st_blocks, b.st_blocks) << name;
  EXPECT_EQ(a.st_mode, b.st_mode) << name;
  EXPECT_EQ(a.st_uid, b.st_uid) << name;
  EXPECT_EQ(a.st_nlink, b.st_nlink) << name;
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << name;
  EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << name;
  if (!renamed) {
    EXPECT_EQ(a.st_ctim.tv_sec, b.st_ctim.tv_sec) << name;
    EXPECT_EQ(a.st_ctim.tv_nsec, b.st_ctim.tv_nsec) << name;
  }
}

constexpr std::uint32_t kStartSecond = 5000;
const SystemTime kFirstFrameTime{2026, 5, 0, 14, 10, 20, 30, 0};

// Open and lock calls of the system, with a hook that may refuse or stand in for either.
struct CallsHook {
  std::function<int(const std::string& path, int flags)> open;   // -2: the system's
  std::function<int(int fd)> flock;                              // -2: the system's
  std::function<std::unique_ptr<IRecordSink>(int fd)> sinkOver;  // null: the system's
  std::vector<int> openFlags;
  std::vector<int> lockedFds;
  std::vector<int> openedFds;

  RecordFileCalls Calls() {
    const RecordFileCalls system = RecordFileCalls::System();
    return {[this, system](const std::string& path, int flags, unsigned mode) {
              openFlags.push_back(flags);
              int fd = open ? open(path, flags) : -2;
              if (fd == -2) {
                fd = system.open(path, flags, mode);
              }
              openedFds.push_back(fd);
              return fd;
            },
            [this, system](int fd, int operation) {
              lockedFds.push_back(fd);
              const int result = flock ? flock(fd) : -2;
              return result == -2 ? system.flock(fd, operation) : result;
            },
            [this](int fd) { return sinkOver ? sinkOver(fd) : RecordSinkOver(fd); }};
  }
};

int Fail(int error) {
  errno = error;
  return -1;
}

// Kills the process before the write, truncate or sync that `left` counts down to; every one
// before it is done (the syncs of a round run at once, on threads of their own).
class KillingSink final : public IRecordSink {
 public:
  KillingSink(std::unique_ptr<IRecordSink> inner, std::atomic<int>& left)
      : m_inner(std::move(inner)), m_left(left) {}
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    Step();
    return m_inner->WriteAt(offset, bytes);
  }
  bool Truncate(std::uint64_t size) override {
    Step();
    return m_inner->Truncate(size);
  }
  bool Sync() override {
    Step();
    return m_inner->Sync();
  }
  bool Close() override { return m_inner->Close(); }

 private:
  void Step() {
    if (m_left-- == 0) {
      ::kill(::getpid(), SIGKILL);
    }
  }
  std::unique_ptr<IRecordSink> m_inner;
  std::atomic<int>& m_left;
};

// Each write, truncate and sync a finish makes, in one order for all files: per file its
// descriptor, what ('t'runcate, 'w'rite, 's'ync begun, 'S'ync ended), where and how many bytes.
struct SinkOp {
  int fd = -1;
  char what = 0;
  std::uint64_t offset = 0;
  std::size_t bytes = 0;
  friend bool operator==(const SinkOp&, const SinkOp&) = default;
  friend void PrintTo(const SinkOp& op, std::ostream* out) {
    *out << op.what << "(" << op.offset << ", " << op.bytes << ")";
  }
};

class SinkLog {
 public:
  void Add(const SinkOp& op) {
    const std::lock_guard lock(m_mutex);
    m_ops.push_back(op);
  }
  std::vector<SinkOp> Ops() {
    const std::lock_guard lock(m_mutex);
    return m_ops;
  }
  // The ops on one file, without its descriptor.
  std::vector<SinkOp> OpsOf(int fd) {
    std::vector<SinkOp> ops;
    for (SinkOp op : Ops()) {
      if (op.fd == fd) {
        op.fd = -1;
        ops.push_back(op);
      }
    }
    return ops;
  }

 private:
  std::mutex m_mutex;
  std::vector<SinkOp> m_ops;
};

// Holds each sync until all the syncs of its round are running at once (the rounds' sizes given
// in order), or until a deadline far past any sync: syncs made one after another never meet.
class SyncRounds {
 public:
  explicit SyncRounds(std::vector<int> sizes) : m_sizes(std::move(sizes)) {}
  void Meet() {
    std::unique_lock lock(m_mutex);
    if (m_missed || m_round >= m_sizes.size()) {
      m_extra = !m_missed;
      return;
    }
    const std::size_t round = m_round;
    if (++m_begun == m_sizes[round]) {
      ++m_round;
      m_begun = 0;
      m_met.notify_all();
    } else if (!m_met.wait_for(lock, std::chrono::seconds(60), [&] { return m_round > round; })) {
      m_missed = true;  // the syncs of this round are not all running at once
    }
  }
  // Every round met, and no sync more.
  bool AllMet() {
    const std::lock_guard lock(m_mutex);
    return !m_missed && !m_extra && m_round == m_sizes.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_met;
  std::vector<int> m_sizes;
  std::size_t m_round = 0;
  int m_begun = 0;
  bool m_missed = false;
  bool m_extra = false;
};

class LoggingSink final : public IRecordSink {
 public:
  LoggingSink(int fd, SinkLog& log, SyncRounds* rounds = nullptr)
      : m_inner(RecordSinkOver(fd)), m_fd(fd), m_log(log), m_rounds(rounds) {}
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    m_log.Add({m_fd, 'w', offset, bytes.size()});
    return m_inner->WriteAt(offset, bytes);
  }
  bool Truncate(std::uint64_t size) override {
    m_log.Add({m_fd, 't', size, 0});
    return m_inner->Truncate(size);
  }
  bool Sync() override {
    m_log.Add({m_fd, 's', 0, 0});
    if (m_rounds != nullptr) {
      m_rounds->Meet();
    }
    const bool synced = m_inner->Sync();
    m_log.Add({m_fd, 'S', 0, 0});
    return synced;
  }
  bool Close() override { return m_inner->Close(); }

 private:
  std::unique_ptr<IRecordSink> m_inner;
  int m_fd;
  SinkLog& m_log;
  SyncRounds* m_rounds;
};

// A record as the recorder leaves it while recording: the header (frame count 0, end second =
// start second), then each frame with its descriptor, filed one second after the one before.
class UnfinishedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    ASSERT_GE(m_clip.size(), 12u);
  }

  static Vs4FileHeader RecordingHeader(RecordKind kind) {
    Vs4FileHeader header;
    header.dwStartSecond = header.dwEndSecond = kStartSecond;
    header.abyServerAddress = {192, 168, 7, 9};
    header.byResolution = 5;
    header.byRecordKind = static_cast<std::uint8_t>(kind);
    header.FirstFrameTime = kFirstFrameTime;
    header.dwFormatTag = kVs4FormatMpeg4;
    header.byAvOption = 3;
    return header;
  }

  // Writes the header and `frames` clip frames into path through a live writer, and returns it
  // still open (the file locked) to the caller, who drops it to leave the file unfinished.
  std::unique_ptr<CVs4Writer> Record(const std::filesystem::path& path, RecordKind kind,
                                     std::size_t frames) {
    auto writer = std::make_unique<CVs4Writer>();
    writer->Start(CreateRecordFile(path.string()));
    EXPECT_EQ(writer->WriteHeader(RecordingHeader(kind)), Vs4Status::kOk);
    m_offsets.clear();
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      m_offsets.push_back(writer->Offset());
      Vs4FrameDescriptor d;
      d.dwInterval = i == 0 ? kVs4NoPreviousFrame
                            : CarriedMilliseconds(m_clip[i].pts - m_clip[i - 1].pts, carry);
      d.dwFormatTag = kVs4FormatMpeg4;
      d.byResolution = 5;
      d.StoreTime = kFirstFrameTime;
      d.StoreTime.wSecond = static_cast<std::uint16_t>(d.StoreTime.wSecond + i);
      EXPECT_EQ(writer->WriteFrame(d, m_clip[i].frame, m_clip[i].key ? 1 : 2, i == 0),
                Vs4Status::kOk);
    }
    m_offsets.push_back(writer->Offset());
    return writer;
  }

  // The bytes of an unfinished record of `frames` clip frames (m_offsets set).
  Bytes Unfinished(RecordKind kind, std::size_t frames) {
    const auto path = m_folder / "source.vs4";
    Record(path, kind, frames).reset();
    Bytes bytes = ReadBytes(path);
    std::filesystem::remove(path);
    return bytes;
  }

  // The bytes of a record whose finish was cut after its index and trailer (the live alarm end
  // hands its record over so): `frames` clip frames, their index and trailer, the header still
  // the one of a record in progress (m_offsets set).
  Bytes EndWritten(RecordKind kind, std::size_t frames) {
    Bytes bytes = Unfinished(kind, frames);
    Bytes tail;
    Vs4IndexAndTrailerBytes(ScanWholeFrames(bytes).index, tail);
    return Concat(std::move(bytes), tail);
  }

  // The file read back holds the first `whole` clip frames, in the record format.
  void ExpectFinished(const std::filesystem::path& path, std::size_t whole, const char* name) {
    Vs4ReadError error{};
    const auto file = ReadVs4(ReadBytes(path), &error);
    ASSERT_TRUE(file.has_value()) << name << ": " << Vs4ReadErrorName(error);
    ASSERT_EQ(file->frames.size(), whole) << name;
    EXPECT_EQ(file->header.dwFrameCount, whole) << name;
    EXPECT_EQ(file->header.dwStartSecond, kStartSecond) << name;
    // The record ran until its last frame was filed.
    EXPECT_EQ(file->header.dwEndSecond, kStartSecond + (whole == 0 ? 0 : whole - 1)) << name;
    EXPECT_EQ(file->header.FirstFrameTime, kFirstFrameTime) << name;
    for (std::size_t i = 0; i < whole; ++i) {
      EXPECT_EQ(file->frames[i].bytes, m_clip[i].frame) << name << " frame " << i;
      EXPECT_EQ(file->index[i].dwKind, m_clip[i].key ? 1u : 2u) << name << " frame " << i;
      EXPECT_EQ(file->frames[i].descriptor.dwNumber, i + 1) << name;
    }
    EXPECT_TRUE(CheckVs4Record(*file).empty() || whole == 0) << name;
  }

  fakes::TempFolder m_folder;
  std::vector<fakes::ClipFrame> m_clip;
  std::vector<std::uint64_t> m_offsets;  // of each frame's descriptor, then the end
};

TEST_F(UnfinishedRecordsTest, AFileCutAnywhereKeepsItsWholeFrames) {
  const Bytes full = Unfinished(RecordKind::kUser, 10);
  ASSERT_EQ(full.size(), m_offsets.back());
  struct Case {
    const char* name;
    std::uint64_t cut;
    std::size_t whole;
  };
  const Case cases[] = {
      {"after the last frame", m_offsets[10], 10},
      {"at a frame's end", m_offsets[7], 7},
      {"inside a descriptor", m_offsets[7] + 20, 7},
      {"inside a frame's bytes", m_offsets[7] + 48 + 5, 7},
      {"one byte short of a frame's end", m_offsets[8] - 1, 7},
      {"inside the first frame", kVs4HeaderBytes + 60, 0},
      {"inside the first descriptor", kVs4HeaderBytes + 20, 0},
      {"right after the header", kVs4HeaderBytes, 0},
  };
  for (const Case& c : cases) {
    for (const RecordKind kind : {RecordKind::kUser, RecordKind::kAlarm}) {
      SCOPED_TRACE(std::string(c.name) + (kind == RecordKind::kAlarm ? " (alarm)" : " (user)"));
      const auto path = m_folder / "cut.vs4";
      Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.cut));
      bytes[17] = static_cast<std::uint8_t>(kind);
      WriteBytes(path, bytes);
      const UnfinishedRecord record = FinishUnfinishedRecord(path.string());
      EXPECT_EQ(record.droppedBytes, c.cut - m_offsets[c.whole]);
      if (c.cut < kVs4HeaderBytes + kVs4DescriptorBytes && kind == RecordKind::kUser) {
        // A header and part of a descriptor: as a stop leaves a user record of no frame.
        EXPECT_EQ(record.result, UnfinishedResult::kRemoved);
        EXPECT_FALSE(std::filesystem::exists(path));
        continue;
      }
      ASSERT_EQ(record.result, UnfinishedResult::kFinished);
      EXPECT_EQ(record.header.dwFrameCount, c.whole);
      ExpectFinished(path, c.whole, c.name);
      if (c.whole == 0) {
        // More than a header and part of a descriptor: the record of no frame stays.
        EXPECT_EQ(ReadBytes(path).size(), 80u);
      }
      // Finished once, it is left as it is.
      const FileState finished = StateOf(path);
      EXPECT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kNotUnfinished);
      ExpectUntouched(finished, path, c.name);
    }
  }
}

// Each kind of cut a kill or a power cut leaves is finished to the whole frames before it; every
// other tail leaves the file as it is. The frames kept are a byte-identical prefix of the file's,
// and the finished file reads back with seconds that agree with its frames.
TEST_F(UnfinishedRecordsTest, OnlyTheTailsACutLeavesAreFinished) {
  const Bytes full = Unfinished(RecordKind::kUser, 10);
  const std::vector<std::uint64_t> at = m_offsets;
  Bytes index;
  {
    const auto path = m_folder / "finished.vs4";
    Record(path, RecordKind::kUser, 10)->Finish(RecordingHeader(RecordKind::kUser), kStartSecond);
    const auto file = ReadVs4(ReadBytes(path));
    ASSERT_TRUE(file.has_value());
    Vs4IndexAndTrailerBytes(file->index, index);
  }
  const auto first = [&full](std::uint64_t n) {
    return Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
  };
  const auto zeros = [](std::size_t n) { return Bytes(n, 0); };
  const auto withByte = [&full](std::uint64_t offset, std::uint8_t value) {
    Bytes bytes = full;
    bytes[offset] = value;
    return bytes;
  };
  std::mt19937 random(58);
  Bytes noise(1'000'000);
  for (auto& b : noise) {
    b = static_cast<std::uint8_t>(random());
  }
  const Bytes header = first(kVs4HeaderBytes);
  Bytes alarmHeader = header;
  alarmHeader[17] = static_cast<std::uint8_t>(RecordKind::kAlarm);
  const std::uint64_t frame7 = at[8] - at[7] - kVs4DescriptorBytes;

  // A record of more frames than a recorder writes, built small: 18,001 sound blocks of 4 bytes.
  const auto tinyFrames = [](std::uint32_t n) {
    Vs4FileHeader h;
    h.dwStartSecond = h.dwEndSecond = kStartSecond;
    h.byRecordKind = 2;
    h.byResolution = 0;
    h.FirstFrameTime = kFirstFrameTime;
    h.dwFormatTag = kVs4FormatMpeg4;
    const auto hb = h.Bytes();
    Bytes bytes(hb.begin(), hb.end());
    for (std::uint32_t i = 1; i <= n; ++i) {
      Vs4FrameDescriptor d;
      d.dwNumber = i;
      d.dwLength = 4;
      d.dwFormatTag = kVs4FormatMpeg4;
      d.StoreTime = kFirstFrameTime;
      const auto db = d.Bytes();
      bytes.insert(bytes.end(), db.begin(), db.end());
      bytes.insert(bytes.end(), {0, 0, 1, 0xC0});
    }
    return bytes;
  };

  struct Case {
    std::string name;
    Bytes bytes;
    int whole;                   // frames kept; -1: left as it is
    std::uint64_t sparseTo = 0;  // the file then extended to this size, unwritten
  };
  std::vector<Case> cases = {
      {"nothing after the last frame", first(at[10]), 10},
      {"nothing after frame 4", first(at[4]), 4},
      {"the next frame's descriptor", first(at[7] + 48), 7},
      {"a frame cut after 1 byte", first(at[7] + 48 + 1), 7},
      {"a frame cut after 3 bytes", first(at[7] + 48 + 3), 7},
      {"a frame cut after 100 bytes", first(at[7] + 48 + 100), 7},
      {"a frame one byte short", first(at[8] - 1), 7},
      {"a finish cut in its index", Concat(full, std::span(index).first(13)), 10},
      {"a finish cut before its header", Concat(full, index), 10},
      {"zeros after the last frame", Concat(first(at[10]), zeros(1000)), 10},
      {"zeros after a frame cut short", Concat(first(at[7] + 48 + 100), zeros(frame7 - 101)), 7},
      // The frame's end left unwritten, then zeros beyond it: whole as far as its bytes tell.
      {"zeros past a frame cut short", Concat(first(at[7] + 48 + 100), zeros(frame7 + 500)), 8},
      {"zeros as the last frame's bytes", Concat(first(at[7] + 48), zeros(frame7 + 48 + 500)), 7},
      {"zeros after part of a descriptor", Concat(first(at[7] + 13), zeros(2000)), 7},
      {"the longest zero tail", first(at[10]), 10, at[10] + kVs4MaxZeroTailBytes},
      {"a zero tail longer than the last writes", first(at[10]), -1,
       at[10] + kVs4MaxZeroTailBytes + 1},
      {"a large sparse file", first(at[10]), -1, std::uint64_t{1} << 30},
      {"a user header and 1,000,000 random bytes", Concat(header, noise), -1},
      {"an alarm header and 1,000,000 random bytes", Concat(alarmHeader, noise), -1},
      {"garbage after frame 7", Concat(first(at[7]), std::span(noise).first(200)), -1},
      {"the first frame's number damaged", withByte(at[0], 9), -1},
      {"the first frame's time damaged (month 13)", withByte(at[0] + 26, 13), -1},
      {"the first frame's start code damaged", withByte(at[0] + 48 + 2, 2), -1},
      {"a byte flipped in frame 5's descriptor", withByte(at[4] + 4 + 3, 0x40), -1},
      {"a byte flipped in frame 5's start code", withByte(at[4] + 48 + 3, 0x05), -1},
      {"zeros in the middle",
       [&] {
         Bytes bytes = full;
         std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at[4]), 300, 0);
         return bytes;
       }(),
       -1},
      {"18,001 whole frames", tinyFrames(18001), -1},
      {"the header's first-frame time damaged (month 13)", withByte(48 + 2, 13), -1},
      {"the header's first-frame time damaged (year 0)",
       [&] {
         Bytes bytes = withByte(48, 0);
         bytes[49] = 0;
         return bytes;
       }(),
       -1},
      {"a header's reserved byte set", withByte(30, 1), -1},
      {"an end second past what the header holds",
       [&] {
         Bytes bytes = full;
         for (const std::size_t second : {4u, 8u}) {
           std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(second), 4, 0xFF);
         }
         return bytes;
       }(),
       -1},
  };
  {
    // 18,000 frames and a cut: a record at the frame limit.
    Bytes limit = tinyFrames(18000);
    limit.insert(limit.end(), {0, 0, 0});
    cases.push_back({"18,000 whole frames and a cut", limit, 18000});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = m_folder / "case.vs4";
    std::filesystem::remove(path);
    WriteBytes(path, c.bytes);
    if (c.sparseTo != 0) {
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.sparseTo)), 0);
    }
    const FileState before = StateOf(path);
    FinishUnfinishedRecord(path.string());
    if (c.whole < 0) {
      ExpectUntouched(before, path, c.name);
      continue;
    }
    const Bytes after = ReadBytes(path);
    Vs4ReadError error{};
    const auto file = ReadVs4(after, &error);
    ASSERT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
    ASSERT_EQ(file->frames.size(), static_cast<std::size_t>(c.whole));
    // Header, descriptors and frames up to the index: the file's own bytes, but the counts.
    const std::size_t indexAt = after.size() - (file->frames.size() * 8 + 4);
    ASSERT_LE(indexAt, c.bytes.size());
    EXPECT_TRUE(std::equal(after.begin() + kVs4HeaderBytes,
                           after.begin() + static_cast<std::ptrdiff_t>(indexAt),
                           c.bytes.begin() + kVs4HeaderBytes));
    Vs4FileHeader expected = Vs4FileHeader::Parse(std::span(c.bytes).first<kVs4HeaderBytes>());
    expected.dwFrameCount = file->header.dwFrameCount;
    expected.dwEndSecond = file->header.dwEndSecond;
    EXPECT_EQ(file->header, expected);
    for (const Vs4Finding& finding : CheckVs4Record(*file)) {
      EXPECT_NE(finding.fault, Vs4Fault::kSecondsBackwards);
      EXPECT_NE(finding.fault, Vs4Fault::kSecondsDisagree);
    }
  }
}

// A stop whose header reached the disk but not all of its index and trailer (a power cut right
// after it, the disk keeping the writes out of order): the index and trailer are written again
// after the whole frames the header counts, the header kept as the stop wrote it, so the file is
// the record the stop meant, byte for byte. Other tails after a finished header, and a header
// counting other than its whole frames, are left as they are; so is a finished record. This
// program syncs a record's tail before its header, so such a file comes from an earlier build,
// which entered an alarm record after its header: an alarm one the list does not hold is entered,
// once. A finished alarm record the list does not hold (its entry deleted on the alarm-log page)
// is not entered again.
TEST_F(UnfinishedRecordsTest, AStopWhoseTailAPowerCutLostIsFinishedUnderItsHeader) {
  const auto source = m_folder / "source.vs4";
  Record(source, RecordKind::kUser, 10)
      ->Finish(RecordingHeader(RecordKind::kUser), kStartSecond + 9);
  const Bytes finished = ReadBytes(source);
  std::filesystem::remove(source);
  const std::uint64_t framesEnd = m_offsets[10];
  const std::size_t tail = finished.size() - framesEnd;
  ASSERT_EQ(tail, 10u * 8u + 4u);
  const auto first = [&finished](std::uint64_t n) {
    return Bytes(finished.begin(), finished.begin() + static_cast<std::ptrdiff_t>(n));
  };
  const auto zeroed = [&finished](std::uint64_t from, std::uint64_t count) {
    Bytes bytes = finished;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), count, 0);
    return bytes;
  };
  const auto withByte = [&finished](std::uint64_t at, std::uint8_t value) {
    Bytes bytes = finished;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    bool finishes;
  };
  const Case cases[] = {
      {"no index, no trailer", first(framesEnd), true},
      {"index and trailer zeros", zeroed(framesEnd, tail), true},
      {"the trailer zeros", zeroed(finished.size() - 4, 4), true},
      {"the index's end and the trailer zeros", zeroed(framesEnd + 30, tail - 30), true},
      {"the first 13 bytes of the index", first(framesEnd + 13), true},
      {"the index, no trailer", first(finished.size() - 4), true},
      {"the index and part of the trailer", first(finished.size() - 3), true},
      {"a finished record", finished, false},
      {"more zeros than index and trailer", Concat(zeroed(framesEnd, tail), Bytes(1, 0)), false},
      {"zeros in the middle of the index", zeroed(framesEnd + 8, 8), false},
      {"garbage after the frames", Concat(first(framesEnd), Bytes(20, 0xA5)), false},
      {"a header counting 9 of 10 frames", withByte(0, 9), false},
      {"a header counting 11 of 10 frames",
       [&] {
         Bytes bytes = first(framesEnd);
         bytes[0] = 11;
         return bytes;
       }(),
       false},
      {"a header's end second before its start", withByte(8, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = m_folder / "stopped.vs4";
    WriteBytes(path, c.bytes);
    const FileState before = StateOf(path);
    const UnfinishedRecord record = FinishUnfinishedRecord(path.string());
    if (!c.finishes) {
      EXPECT_EQ(record.result, UnfinishedResult::kNotUnfinished);
      ExpectUntouched(before, path, c.name);
      continue;
    }
    EXPECT_EQ(record.result, UnfinishedResult::kFinished);
    EXPECT_EQ(record.header.dwFrameCount, 10u);
    EXPECT_EQ(ReadBytes(path), finished);
  }

  // At start-up, alarm ones: finished, named in the trace, and entered once; a finished one
  // whose entry was deleted stays without.
  const auto records = m_folder / "records";
  const auto program = m_folder / "program";
  std::filesystem::create_directories(records);
  std::filesystem::create_directories(program);
  const auto alarm = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const auto held = records / "ALARM_MP4_260514T102031_ab12.vs4";
  const auto deleted = records / "ALARM_MP4_260514T102032_ab12.vs4";
  Bytes alarmBytes = first(framesEnd);
  alarmBytes[17] = static_cast<std::uint8_t>(RecordKind::kAlarm);
  WriteBytes(alarm, alarmBytes);
  WriteBytes(held, alarmBytes);
  Bytes finishedAlarm = finished;
  finishedAlarm[17] = static_cast<std::uint8_t>(RecordKind::kAlarm);
  WriteBytes(deleted, finishedAlarm);
  g_AlarmDatabase.SetProgramDir(program.string());
  g_AlarmDatabase.SetRecordStartTime(kFirstFrameTime);
  g_AlarmDatabase.SetRecordFileName(held.string());
  ASSERT_TRUE(g_AlarmDatabase.AppendRecord(10, "192.168.7.9"));
  std::vector<std::string> trace;
  app::SetTraceObserver([&trace](const std::string& line) { trace.push_back(line); });
  FinishUnfinishedRecords(records.string(), program.string(), {"192.168.7.9", 3});
  app::SetTraceObserver(nullptr);
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0], "FinishUnfinishedRecords : " + alarm.string() +
                          " finished (10 frames, finished, but the index and trailer after its "
                          "frames did not all reach the disk, 0 bytes after them cut away) \n");
  EXPECT_NE(trace[1].find(held.string() + " finished (10 frames"), std::string::npos) << trace[1];
  for (const auto& path : {alarm, held}) {
    EXPECT_EQ(ReadBytes(path), finishedAlarm) << path;
  }
  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].FileName(), held.string());
  EXPECT_EQ((*list)[1].FileName(), alarm.string());
  EXPECT_EQ((*list)[1].dwFrames, 10u);
  EXPECT_EQ((*list)[1].StartTime, kFirstFrameTime);
  EXPECT_EQ((*list)[1].Server(), "192.168.7.9");
}

// A record cut short that has another name as well (a hard link somebody made: a cut write of
// the program never has one) is left alone under both names, with its trace line, as a
// symbolic link is.
TEST_F(UnfinishedRecordsTest, ARecordWithAnotherNameIsLeftAlone) {
  const auto records = m_folder / "records";
  std::filesystem::create_directories(records);
  const auto cut = records / "USER_MP4_260514T102030_ab12.vs4";
  const auto empty = records / "ALARM_MP4_260514T102031_ab12.vs4";
  WriteBytes(cut, Unfinished(RecordKind::kUser, 3));
  WriteBytes(empty, {});
  const auto kept = m_folder / "kept.vs4";
  const auto keptEmpty = m_folder / "kept-empty.vs4";
  std::filesystem::create_hard_link(cut, kept);
  std::filesystem::create_hard_link(empty, keptEmpty);
  const FileState cutBefore = StateOf(cut);
  const FileState emptyBefore = StateOf(empty);
  std::vector<std::string> trace;
  app::SetTraceObserver([&trace](const std::string& line) { trace.push_back(line); });
  const auto found = FinishUnfinishedRecords(records.string(), (m_folder / "program").string(), {});
  app::SetTraceObserver(nullptr);
  ASSERT_EQ(found.size(), 2u);
  for (const UnfinishedRecord& record : found) {
    EXPECT_EQ(record.result, UnfinishedResult::kLeftAlone) << record.path;
    EXPECT_NE(record.reason.find("but it has another name as well (2 links)"), std::string::npos)
        << record.reason;
  }
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_NE(trace[0].find(empty.string() + " left alone: a record cut before its first write, "
                                           "but it has another name as well (2 links)"),
            std::string::npos)
      << trace[0];
  EXPECT_NE(trace[1].find(cut.string() + " left alone: a record cut short with 3 whole frames"),
            std::string::npos)
      << trace[1];
  ExpectUntouched(cutBefore, cut, "cut");
  ExpectUntouched(emptyBefore, empty, "empty");
  ExpectUntouched(cutBefore, kept, "its other name");
  EXPECT_EQ(FinishRefusal(kept.string()), "has another name as well (2 links)");
  // Once the other name is gone, it is finished.
  std::filesystem::remove(kept);
  EXPECT_EQ(FinishUnfinishedRecord(cut.string()).result, UnfinishedResult::kFinished);
  EXPECT_EQ(FinishRefusal(cut.string()), "");
}

// A finish that was itself cut short (its index written, its header not yet) is done again
// the same way at the next start.
TEST_F(UnfinishedRecordsTest, AFinishCutShortIsDoneAgain) {
  const auto path = m_folder / "again.vs4";
  Record(path, RecordKind::kSchedule, 6).reset();
  ASSERT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kFinished);
  const Bytes finished = ReadBytes(path);
  Bytes halfway = finished;
  const auto header = RecordingHeader(RecordKind::kSchedule).Bytes();
  std::copy(header.begin(), header.end(), halfway.begin());
  WriteBytes(path, halfway);
  ASSERT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kFinished);
  EXPECT_EQ(ReadBytes(path), finished);
  ExpectFinished(path, 6, "again");
}

TEST_F(UnfinishedRecordsTest, FilesInUseFinishedOrForeignAreLeftAlone) {
  // Another copy of the program still records into this one.
  const auto busy = m_folder / "busy.vs4";
  const auto writing = Record(busy, RecordKind::kUser, 4);
  const Bytes busyBytes = ReadBytes(busy);
  EXPECT_EQ(FinishUnfinishedRecord(busy.string()).result, UnfinishedResult::kInUse);
  EXPECT_EQ(ReadBytes(busy), busyBytes);

  const auto done = m_folder / "done.vs4";
  {
    auto writer = Record(done, RecordKind::kUser, 4);
    ASSERT_EQ(writer->Finish(RecordingHeader(RecordKind::kUser), kStartSecond + 3), Vs4Status::kOk);
  }
  const auto empty = m_folder / "empty.vs4";
  {
    auto writer = Record(empty, RecordKind::kAlarm, 0);
    ASSERT_EQ(writer->Finish(RecordingHeader(RecordKind::kAlarm), kStartSecond), Vs4Status::kOk);
  }
  Bytes garbage(3000, 0xA5);
  const auto foreign = m_folder / "foreign.vs4";
  WriteBytes(foreign, garbage);
  // A header of another kind than the recorders write, over frames of ours.
  Bytes other = busyBytes;
  other[17] = 9;
  const auto otherKind = m_folder / "other.vs4";
  WriteBytes(otherKind, other);
  const auto shortFile = m_folder / "short.vs4";
  WriteBytes(shortFile, std::span(busyBytes).first(50));
  for (const auto& path : {done, empty, foreign, otherKind}) {
    const FileState before = StateOf(path);
    EXPECT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kNotUnfinished)
        << path;
    ExpectUntouched(before, path, path.string());
  }
  const FileState before = StateOf(shortFile);
  const UnfinishedRecord record = FinishUnfinishedRecord(shortFile.string());
  EXPECT_EQ(record.result, UnfinishedResult::kLeftAlone);
  EXPECT_EQ(record.reason, "shorter than a record's header");
  ExpectUntouched(before, shortFile, "short");
}

// What is not a regular file is not read: a FIFO renamed over a record (opened without waiting
// for a writer), a symbolic link to a record cut short (not followed), a folder.
TEST_F(UnfinishedRecordsTest, WhatIsNoRegularFileIsLeftAlone) {
  const Bytes cut = Unfinished(RecordKind::kUser, 3);
  const auto target = m_folder / "target.vs4";
  WriteBytes(target, cut);
  const auto link = m_folder / "link.vs4";
  std::filesystem::create_symlink(target, link);
  const auto fifo = m_folder / "fifo.vs4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto folder = m_folder / "folder.vs4";
  std::filesystem::create_directory(folder);
  struct Case {
    std::filesystem::path path;
    const char* reason;
  };
  for (const Case& c : {Case{link, "a symbolic link"}, Case{fifo, "not a regular file"},
                        Case{folder, "cannot be opened (Is a directory)"}}) {
    const FileState before = StateOf(c.path);
    const FileState targetBefore = StateOf(target);
    // On a FIFO an open that waits for a writer would never return: the finish runs aside.
    auto finish =
        std::async(std::launch::async, [&c] { return FinishUnfinishedRecord(c.path.string()); });
    if (finish.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go on
      ADD_FAILURE() << c.path << ": the finish waits on the file";
      finish.wait();
      ::close(writer);
      continue;
    }
    const UnfinishedRecord record = finish.get();
    EXPECT_EQ(record.result, UnfinishedResult::kLeftAlone) << c.path;
    EXPECT_EQ(record.reason, c.reason) << c.path;
    ExpectUntouched(before, c.path, c.path.string());
    ExpectUntouched(targetBefore, target, "the link's target");
  }
}

// A file the program may not write (mode 000, another owner's mode 644 file while it runs as an
// ordinary user) is left alone, and said why, once it is known to be a record cut short; nothing
// that could not be opened for writing is removed. Run as root, which may write any file, a
// refusal of the open for writing (EACCES) through the calls stands in for the system's.
TEST_F(UnfinishedRecordsTest, AFileItMayNotWriteIsLeftAlone) {
  CallsHook hook;
  hook.open = [](const std::string&, int flags) {
    return (flags & O_ACCMODE) != O_RDONLY && ::geteuid() == 0 ? Fail(EACCES) : -2;
  };
  const Bytes cut = Unfinished(RecordKind::kUser, 3);
  struct Case {
    const char* name;
    Bytes bytes;
    mode_t mode;
  };
  const Case cases[] = {
      {"USER_MP4_260514T102030_ab12.vs4", cut, 0644},
      {"USER_MP4_260514T102031_ab12.vs4", cut, 0},
      {"USER_MP4_260514T102032_ab12.vs4", Bytes(cut.begin(), cut.begin() + 90), 0644},
      {"USER_MP4_260514T102033_ab12.vs4", {}, 0444},
  };
  for (const Case& c : cases) {
    const auto path = m_folder / c.name;
    WriteBytes(path, c.bytes);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const FileState before = StateOf(path);
    const UnfinishedRecord record = FinishUnfinishedRecord(path.string(), {}, hook.Calls());
    EXPECT_EQ(record.result, UnfinishedResult::kLeftAlone) << c.name;
    EXPECT_NE(record.reason.find("Permission denied"), std::string::npos) << record.reason;
    // What vs4dump says of it.
    EXPECT_EQ(FinishRefusal(path.string(), hook.Calls()), "may not be written (Permission denied)");
    ExpectUntouched(before, path, c.name);
  }
  EXPECT_TRUE(hook.lockedFds.empty());
}

// Only EWOULDBLOCK means another copy of the program writes the file; a lock the system cannot
// give (EBADF of a network share's emulated lock, ENOLCK, EOPNOTSUPP) leaves the file alone
// with the reason. The lock is asked on the descriptor opened for writing, without waiting and
// without following a link.
TEST_F(UnfinishedRecordsTest, OnlyAnotherCopysLockMeansInUse) {
  const Bytes cut = Unfinished(RecordKind::kUser, 3);
  struct Case {
    int error;
    UnfinishedResult result;
    const char* reason;
  };
  const Case cases[] = {
      {EWOULDBLOCK, UnfinishedResult::kInUse, ""},
      {EBADF, UnfinishedResult::kLeftAlone, "but it cannot be locked (Bad file descriptor)"},
      {ENOLCK, UnfinishedResult::kLeftAlone, "but it cannot be locked (No locks available)"},
      {EOPNOTSUPP, UnfinishedResult::kLeftAlone,
       "but it cannot be locked (Operation not supported)"},
  };
  for (const Case& c : cases) {
    const auto path = m_folder / "locked.vs4";
    WriteBytes(path, cut);
    const FileState before = StateOf(path);
    CallsHook hook;
    hook.flock = [&c](int) { return Fail(c.error); };
    const UnfinishedRecord record = FinishUnfinishedRecord(path.string(), {}, hook.Calls());
    EXPECT_EQ(record.result, c.result) << c.error;
    EXPECT_NE(record.reason.find(c.reason), std::string::npos) << record.reason;
    ExpectUntouched(before, path, std::to_string(c.error));
    ASSERT_EQ(hook.openFlags.size(), 1u);
    EXPECT_EQ(hook.openFlags[0], O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_EQ(hook.lockedFds.size(), 1u);
    EXPECT_EQ(hook.lockedFds[0], hook.openedFds[0]);
  }
  // A 0-byte record of the program's naming another copy has just created: left too.
  const auto fresh = m_folder / "USER_MP4_260514T102030_ab12.vs4";
  WriteBytes(fresh, {});
  const platform::FileDescriptor other(::open(fresh.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
  EXPECT_EQ(FinishUnfinishedRecord(fresh.string()).result, UnfinishedResult::kInUse);
  EXPECT_TRUE(std::filesystem::exists(fresh));
}

// The finish acts on the file it looked at and locked: a file renamed over the record's name
// meanwhile is neither written nor removed.
TEST_F(UnfinishedRecordsTest, AFileRenamedOverTheRecordIsNotTouched) {
  const Bytes cut = Unfinished(RecordKind::kUser, 3);
  const Bytes bystander(500, 0x5A);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a record to finish", cut},
      {"a record to remove", Bytes(cut.begin(), cut.begin() + kVs4HeaderBytes + 10)},
      {"USER_MP4_260514T102030_ab12.vs4", {}},
  };
  for (const Case& c : cases) {
    const auto path = m_folder / (std::string(c.name) + (c.bytes.empty() ? "" : ".vs4"));
    WriteBytes(path, c.bytes);
    const auto other = m_folder / "other";
    WriteBytes(other, bystander);
    CallsHook hook;
    hook.flock = [&](int) {
      std::filesystem::rename(other, path);
      return -2;
    };
    const FileState before = StateOf(other);
    FinishUnfinishedRecord(path.string(), {}, hook.Calls());
    ExpectUntouched(before, path, c.name, true);
  }
}

// A record file of the program's own naming cut before its first write: a user or schedule one
// is removed, an alarm one becomes the record of no frame, its kind, format and time from its
// name; a 0-byte file of another name is left alone.
TEST_F(UnfinishedRecordsTest, ZeroByteRecordsOfTheProgramsNaming) {
  RecordSettings settings;
  settings.serverAddress = "10.0.0.7";
  settings.avOption = 1;
  struct Case {
    const char* name;
    UnfinishedResult result;
    std::uint32_t formatTag = 0;
    SystemTime time{};
  };
  const Case cases[] = {
      {"USER_MP4_260514T102030_ab12.vs4", UnfinishedResult::kRemoved},
      {"USER_MJPEG_991231T235959_Z.vs4", UnfinishedResult::kRemoved},
      {"SCH_MP4_260514T102030_ab12_2.vs4", UnfinishedResult::kRemoved},
      {"SCH_MJPEG_260514T102030_.vs4", UnfinishedResult::kRemoved},
      {"ALARM_MP4_260514T102030_ab12.vs4",
       UnfinishedResult::kFinished,
       kVs4FormatMpeg4,
       {2026, 5, 0, 14, 10, 20, 30, 0}},
      {"ALARM_MJPEG_000229T000001_a-_3.vs4",
       UnfinishedResult::kFinished,
       kVs4FormatJpeg,
       {2000, 2, 0, 29, 0, 0, 1, 0}},
      {"notes.vs4", UnfinishedResult::kLeftAlone},
      {"USER_MP4_260514T102030_abcde.vs4", UnfinishedResult::kLeftAlone},
      {"USER_MP4_261314T102030_ab12.vs4", UnfinishedResult::kLeftAlone},
      {"USER_MP4_260230T102030_ab12.vs4", UnfinishedResult::kLeftAlone},
      {"USER_MP4_260514T102060_ab12.vs4", UnfinishedResult::kLeftAlone},
      {"ALARM_H264_260514T102030_ab12.vs4", UnfinishedResult::kLeftAlone},
  };
  for (const Case& c : cases) {
    const auto path = m_folder / c.name;
    WriteBytes(path, {});
    const FileState before = StateOf(path);
    const UnfinishedRecord record = FinishUnfinishedRecord(path.string(), settings);
    EXPECT_EQ(record.result, c.result) << c.name;
    if (c.result == UnfinishedResult::kRemoved) {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    } else if (c.result == UnfinishedResult::kLeftAlone) {
      ExpectUntouched(before, path, c.name);
    } else {
      const auto file = ReadVs4(ReadBytes(path));
      ASSERT_TRUE(file.has_value()) << c.name;
      EXPECT_EQ(ReadBytes(path).size(), 80u);
      EXPECT_TRUE(file->frames.empty());
      EXPECT_EQ(file->header.byRecordKind, 1u);
      EXPECT_EQ(file->header.dwFormatTag, c.formatTag) << c.name;
      EXPECT_EQ(file->header.FirstFrameTime, c.time) << c.name;
      EXPECT_EQ(file->header.abyServerAddress, (std::array<std::uint8_t, 4>{10, 0, 0, 7}));
      EXPECT_EQ(file->header.byAvOption, 1u);
      EXPECT_EQ(file->header, record.header);
    }
  }
}

// The start-up step: every record cut short in the folder is finished, the alarm records among
// them enter the alarm list in one rewrite with their frames, first-frame time and server (the
// settings' server text when it gives the header's address bytes: a host name gives zeros), and
// each file finished, removed or left alone is named in the trace.
TEST_F(UnfinishedRecordsTest, StartUpFinishesTheFolderAndEntersTheAlarmRecords) {
  const auto records = m_folder / "records";
  std::filesystem::create_directories(records);
  const auto program = m_folder / "program";
  std::filesystem::create_directories(program);
  const auto alarm = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const auto alarmByName = records / "ALARM_MP4_260514T102031_ab12.vs4";
  const auto alarmEmpty = records / "ALARM_MP4_260514T102032_ab12.vs4";
  const auto user = records / "USER_MP4_260514T102030_ab12.vs4";
  const auto userEmpty = records / "USER_MP4_260514T102033_ab12.vs4";
  const auto damaged = records / "USER_MP4_260514T102034_ab12.vs4";
  Record(alarm, RecordKind::kAlarm, 9).reset();
  const Bytes alarmBytes = ReadBytes(alarm);
  const std::uint64_t insideFrame9 = m_offsets[8] + kVs4DescriptorBytes + 1;
  WriteBytes(alarm, std::span(alarmBytes).first(insideFrame9));
  Bytes byName = alarmBytes;
  std::fill_n(byName.begin() + 12, 4, 0);  // a session opened by host name
  WriteBytes(alarmByName, byName);
  WriteBytes(alarmEmpty, {});
  Record(user, RecordKind::kUser, 5).reset();
  WriteBytes(userEmpty, {});
  Bytes garbage(alarmBytes.begin(), alarmBytes.begin() + kVs4HeaderBytes + 100);
  std::fill(garbage.begin() + kVs4HeaderBytes, garbage.end(), 0xA5);
  garbage[17] = 2;
  WriteBytes(damaged, garbage);
  const auto busy = records / "USER_MP4_260514T102035_ab12.vs4";
  const auto writing = Record(busy, RecordKind::kUser, 3);
  WriteBytes(records / "notes.txt", Bytes(10, 'x'));

  std::vector<std::string> trace;
  std::mutex lock;
  app::SetTraceObserver([&](const std::string& line) {
    const std::lock_guard guard(lock);
    trace.push_back(line);
  });
  const std::vector<UnfinishedRecord> found =
      FinishUnfinishedRecords(records.string(), program.string() + "/", {"camera.example", 3});
  app::SetTraceObserver(nullptr);
  ASSERT_EQ(found.size(), 7u);
  const std::vector<std::pair<std::filesystem::path, UnfinishedResult>> expected = {
      {alarm, UnfinishedResult::kFinished},      {alarmByName, UnfinishedResult::kFinished},
      {alarmEmpty, UnfinishedResult::kFinished}, {user, UnfinishedResult::kFinished},
      {userEmpty, UnfinishedResult::kRemoved},   {damaged, UnfinishedResult::kLeftAlone},
      {busy, UnfinishedResult::kInUse},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].path, expected[i].first.string());
    EXPECT_EQ(found[i].result, expected[i].second) << found[i].path;
    ASSERT_LT(i, trace.size());
    EXPECT_NE(trace[i].find(expected[i].first.string()), std::string::npos) << trace[i];
  }
  EXPECT_EQ(trace.size(), expected.size());
  EXPECT_NE(trace[5].find("left alone: damaged: 0 whole frames, then 100 bytes after them that "
                          "no cut write leaves"),
            std::string::npos)
      << trace[5];
  ExpectFinished(alarm, 8, "alarm");
  ExpectFinished(user, 5, "user");
  EXPECT_EQ(ReadBytes(damaged), garbage);

  g_AlarmDatabase.SetProgramDir(program.string() + "/");
  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].FileName(), alarm.string());
  EXPECT_EQ((*list)[0].dwFrames, 8u);
  EXPECT_EQ((*list)[0].StartTime, kFirstFrameTime);
  EXPECT_EQ((*list)[0].Server(), "192.168.7.9");
  EXPECT_EQ((*list)[1].FileName(), alarmByName.string());
  EXPECT_EQ((*list)[1].dwFrames, 9u);
  EXPECT_EQ((*list)[1].Server(), "camera.example");
  EXPECT_EQ((*list)[2].FileName(), alarmEmpty.string());
  EXPECT_EQ((*list)[2].dwFrames, 0u);
  EXPECT_EQ((*list)[2].StartTime, (SystemTime{2026, 5, 0, 14, 10, 20, 32, 0}));
  EXPECT_EQ((*list)[2].Server(), "camera.example");
}

// A start whose alarm list cannot take the entries (its folder not writable, a full disk) leaves
// the alarm records cut short, byte for byte, so that no record looks finished while its entry is
// not on the disk; a later start that can write the list enters and finishes each of them once.
// The user record is finished at once: it has no entry to wait for.
TEST_F(UnfinishedRecordsTest, AnAlarmRecordTheListCannotTakeStaysCutShortUntilAStartEntersIt) {
  const auto records = m_folder / "records";
  const auto program = m_folder / "program";
  std::filesystem::create_directories(records);
  std::filesystem::create_directories(program);
  const auto alarm = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const auto alarmEmpty = records / "ALARM_MP4_260514T102031_ab12.vs4";
  const auto user = records / "USER_MP4_260514T102032_ab12.vs4";
  Record(alarm, RecordKind::kAlarm, 6).reset();
  WriteBytes(alarmEmpty, {});
  Record(user, RecordKind::kUser, 4).reset();
  const FileState alarmBefore = StateOf(alarm);
  const RecordSettings settings{"192.168.7.9", 3};

  g_AlarmDatabase.SetProgramDir(program.string());
  g_AlarmDatabase.SetRenameCall([](const char*, const char*, unsigned) {
    errno = EROFS;
    return -1;
  });
  const std::vector<UnfinishedRecord> first =
      FinishUnfinishedRecords(records.string(), program.string(), settings);
  g_AlarmDatabase.SetRenameCall(nullptr);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].result, UnfinishedResult::kNotEntered);
  EXPECT_EQ(first[1].result, UnfinishedResult::kNotEntered);
  EXPECT_EQ(first[2].result, UnfinishedResult::kFinished);
  ExpectUntouched(alarmBefore, alarm, "alarm");
  EXPECT_EQ(std::filesystem::file_size(alarmEmpty), 0u);
  ExpectFinished(user, 4, "user");

  const std::vector<UnfinishedRecord> second =
      FinishUnfinishedRecords(records.string(), program.string(), settings);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].result, UnfinishedResult::kFinished);
  EXPECT_EQ(second[1].result, UnfinishedResult::kFinished);
  ExpectFinished(alarm, 6, "alarm");
  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].FileName(), alarm.string());
  EXPECT_EQ((*list)[0].dwFrames, 6u);
  EXPECT_EQ((*list)[1].FileName(), alarmEmpty.string());
  EXPECT_TRUE(FinishUnfinishedRecords(records.string(), program.string(), settings).empty());
}

// A start killed at any step of its finish, then a start that runs to its end: every alarm
// record cut short is finished and has its entry, once, whatever was done before the kill. Among
// them one whose entry the live recorder made before a kill cut its own finish short, one whose
// finish was cut after its index and trailer, one whose stop's tail a power cut lost (an earlier
// build's, without its entry) and one of a header only, which its trailer makes look finished.
TEST_F(UnfinishedRecordsTest, AStartKilledAtAnyWriteLeavesEveryAlarmRecordFinishedAndEnteredOnce) {
  const auto records = m_folder / "records";
  const auto program = m_folder / "program";
  const auto inFrame = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const auto empty = records / "ALARM_MP4_260514T102031_ab12.vs4";
  const auto entered = records / "ALARM_MP4_260514T102032_ab12.vs4";
  const auto user = records / "USER_MP4_260514T102033_ab12.vs4";
  const auto inFinish = records / "ALARM_MP4_260514T102034_ab12.vs4";
  const auto endWritten = records / "ALARM_MP4_260514T102035_ab12.vs4";
  const auto tailLost = records / "ALARM_MP4_260514T102036_ab12.vs4";
  const auto headerOnly = records / "ALARM_MP4_260514T102037_ab12.vs4";
  const Bytes endWrittenBytes = EndWritten(RecordKind::kAlarm, 4);
  Bytes tailLostBytes;
  {
    const auto source = m_folder / "source.vs4";
    Record(source, RecordKind::kAlarm, 2)
        ->Finish(RecordingHeader(RecordKind::kAlarm), kStartSecond + 1);
    tailLostBytes = ReadBytes(source);
    tailLostBytes.resize(m_offsets[2]);
    std::filesystem::remove(source);
  }
  const Bytes nine = Unfinished(RecordKind::kAlarm, 9);
  const Bytes headerOnlyBytes(nine.begin(), nine.begin() + kVs4HeaderBytes);
  const Bytes inFrameBytes(nine.begin(),
                           nine.begin() + static_cast<std::ptrdiff_t>(m_offsets[8] + 60));
  const Bytes five = Unfinished(RecordKind::kAlarm, 5);
  // The live recorder's finish cut short: its index written, the header not yet.
  Bytes inFinishBytes = EndWritten(RecordKind::kAlarm, 3);
  inFinishBytes.resize(inFinishBytes.size() - 2);
  const Bytes userBytes = Unfinished(RecordKind::kUser, 4);
  const std::vector<std::pair<std::filesystem::path, std::uint32_t>> alarms = {
      {inFrame, 8},    {empty, 0},    {entered, 5},   {inFinish, 3},
      {endWritten, 4}, {tailLost, 2}, {headerOnly, 0}};
  const RecordSettings settings{"192.168.7.9", 3};

  int steps = 0;
  for (bool killed = true; killed; ++steps) {
    SCOPED_TRACE("killed before write " + std::to_string(steps));
    std::filesystem::remove_all(records);
    std::filesystem::remove_all(program);
    std::filesystem::create_directories(records);
    std::filesystem::create_directories(program);
    WriteBytes(inFrame, inFrameBytes);
    WriteBytes(empty, {});
    WriteBytes(entered, five);
    WriteBytes(user, userBytes);
    WriteBytes(inFinish, inFinishBytes);
    WriteBytes(endWritten, endWrittenBytes);
    WriteBytes(tailLost, tailLostBytes);
    WriteBytes(headerOnly, headerOnlyBytes);
    g_AlarmDatabase.SetProgramDir(program.string());
    g_AlarmDatabase.SetRecordFileName(entered.string());
    ASSERT_TRUE(g_AlarmDatabase.AppendRecord(5, "192.168.7.9"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::atomic<int> left = steps;
      CallsHook hook;
      hook.sinkOver = [&left](int fd) {
        return std::make_unique<KillingSink>(RecordSinkOver(fd), left);
      };
      FinishUnfinishedRecords(records.string(), program.string(), settings, hook.Calls());
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

    FinishUnfinishedRecords(records.string(), program.string(), settings);
    g_AlarmDatabase.SetProgramDir(program.string());
    const auto list = g_AlarmDatabase.LoadList();
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), alarms.size());
    for (const auto& [path, frames] : alarms) {
      const auto file = ReadVs4(ReadBytes(path));
      ASSERT_TRUE(file.has_value()) << path;
      EXPECT_EQ(file->frames.size(), frames) << path;
      const auto named = std::count_if(list->begin(), list->end(), [&](const AlarmDataRecord& r) {
        return r.FileName() == path.string() && r.dwFrames == frames;
      });
      EXPECT_EQ(named, 1) << path;
    }
    ExpectFinished(user, 4, "user");
  }
  // Each file's truncate, index, sync, header and sync; the empty and the header-only one's
  // header, truncate, trailer and sync; the tail-lost one's truncate, index and sync; the sync,
  // header and sync of the one whose index and trailer are there.
  EXPECT_GE(steps, 35);
}

// The live alarm end hands over its record with the index and trailer synced and the header
// still the one of a record in progress: the finish enters it and writes only its header, then
// syncs it. A file an earlier run left so has its tail synced once more before the header. The
// record then reads back as a stop would have left it.
TEST_F(UnfinishedRecordsTest, ARecordWhoseIndexAndTrailerAreThereGetsOnlyItsHeader) {
  const auto records = m_folder / "records";
  const auto program = m_folder / "program";
  std::filesystem::create_directories(records);
  const auto path = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const Bytes endWritten = EndWritten(RecordKind::kAlarm, 7);
  const SinkOp kHeader{-1, 'w', 0, kVs4HeaderBytes};
  const SinkOp kSyncBegun{-1, 's', 0, 0};
  const SinkOp kSyncEnded{-1, 'S', 0, 0};
  struct Case {
    TailsOnDisk tails;
    std::vector<SinkOp> ops;
  };
  const Case cases[] = {
      {TailsOnDisk::kSynced, {kHeader, kSyncBegun, kSyncEnded}},
      {TailsOnDisk::kUnknown, {kSyncBegun, kSyncEnded, kHeader, kSyncBegun, kSyncEnded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tails == TailsOnDisk::kSynced ? "synced" : "unknown");
    std::filesystem::remove_all(program);
    std::filesystem::create_directories(program);
    WriteBytes(path, endWritten);
    SinkLog log;
    CallsHook hook;
    hook.sinkOver = [&log](int fd) { return std::make_unique<LoggingSink>(fd, log); };
    const std::string paths[] = {path.string()};
    const auto found =
        FinishRecordFiles(paths, program.string(), {"192.168.7.9", 3}, hook.Calls(), c.tails);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].result, UnfinishedResult::kFinished);
    ASSERT_EQ(hook.openedFds.size(), 1u);
    EXPECT_EQ(log.OpsOf(hook.openedFds[0]), c.ops);
    ExpectFinished(path, 7, "finished");
    g_AlarmDatabase.SetProgramDir(program.string());
    const auto list = g_AlarmDatabase.LoadList();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].FileName(), path.string());
    EXPECT_EQ((*list)[0].dwFrames, 7u);
  }
}

// On a disk whose every sync takes long, the finish of many records takes about as long as that
// of one: every file's tail is written, then synced all at once, then every header, synced all at
// once; each file's tail is on the disk before its header is written. The files are kept open
// 128 at a time: a folder of more is finished in as many batches, each of two such rounds.
TEST_F(UnfinishedRecordsTest, ManyRecordsAreFinishedInTwoRoundsOfSyncs) {
  const Bytes cut = Unfinished(RecordKind::kUser, 3);
  const std::vector<SinkOp> eachFile = {{-1, 't', m_offsets[3], 0},
                                        {-1, 'w', m_offsets[3], 3 * 8 + 4},
                                        {-1, 's', 0, 0},
                                        {-1, 'S', 0, 0},
                                        {-1, 'w', 0, kVs4HeaderBytes},
                                        {-1, 's', 0, 0},
                                        {-1, 'S', 0, 0}};
  struct Case {
    int files;
    std::vector<int> rounds;
  };
  const Case cases[] = {{1, {1, 1}}, {40, {40, 40}}, {130, {128, 128, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files");
    const auto records = m_folder / "records";
    std::filesystem::remove_all(records);
    std::filesystem::create_directories(records);
    for (int i = 0; i < c.files; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "USER_MP4_260514T10%04d_ab12.vs4", i);
      WriteBytes(records / name, cut);
    }
    SinkLog log;
    SyncRounds rounds(c.rounds);
    CallsHook hook;
    hook.sinkOver = [&](int fd) { return std::make_unique<LoggingSink>(fd, log, &rounds); };
    const auto found = FinishUnfinishedRecords(records.string(), (m_folder / "program").string(),
                                               {}, hook.Calls());
    EXPECT_TRUE(rounds.AllMet());
    ASSERT_EQ(found.size(), static_cast<std::size_t>(c.files));
    for (const UnfinishedRecord& record : found) {
      EXPECT_EQ(record.result, UnfinishedResult::kFinished) << record.path;
      ExpectFinished(record.path, 3, record.path.c_str());
    }
    ASSERT_EQ(hook.openedFds.size(), static_cast<std::size_t>(c.files));
    for (const int fd : std::set<int>(hook.openedFds.begin(), hook.openedFds.end())) {
      // A descriptor number comes again in a later batch.
      const auto times = std::count(hook.openedFds.begin(), hook.openedFds.end(), fd);
      std::vector<SinkOp> expected;
      for (int i = 0; i < times; ++i) {
        expected.insert(expected.end(), eachFile.begin(), eachFile.end());
      }
      EXPECT_EQ(log.OpsOf(fd), expected) << fd;
    }
  }
}

// The alarm entry's server: the settings' text when it gives the header's address bytes, as the
// live recorder enters it; else the header's address; nothing for a host name that is not the
// settings' server.
TEST(AlarmEntryServerTest, TheSettingsTextWhenItGivesTheHeadersBytes) {
  struct Case {
    std::array<std::uint8_t, 4> header;
    const char* settings;
    const char* server;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, "camera.example", "camera.example"},
      {{192, 168, 1, 20}, "192.168.1.20", "192.168.1.20"},
      {{192, 168, 1, 20}, "192.168.001.020", "192.168.001.020"},
      {{192, 168, 1, 20}, "camera.example", "192.168.1.20"},
      {{192, 168, 1, 20}, "10.0.0.1", "192.168.1.20"},
      {{0, 0, 0, 0}, "10.0.0.1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AlarmEntryServer(c.header, c.settings), c.server) << c.settings;
  }
}

}  // namespace
