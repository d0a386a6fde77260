/*
 * Tests the VS4 record format: the byte layout of the 76-byte file header and 48-byte frame
 * descriptor, server address and file name rules, and CVs4Writer writing through an IRecordSink
 * into real files. The writer is driven in the same order everywhere: Start with a sink,
 * WriteHeader, any number of WriteFrame, then Finish or FinishTail. Results are read back through
 * ReadVs4, CheckVs4Record and ClassifyCutRecord. FullDiskSink and LoggingSink wrap the file sink
 * from CreateRecordFile, one to run out of room at a set size and one to log each call the writer
 * makes, in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/app_seams.h"
#include "media/record/record_sink.h"
#include "media/record/vs4_format.h"
#include "media/record/vs4_writer.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, since the
// stream reads nothing.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test its own directory, named by process id and test name, so tests and concurrent
// runs of the binary never share files.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kavelin_vs4_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that stopped before TearDown may have left under the same name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// A sink that writes a real file but runs out of room at `capacity` bytes, like a full disk:
// the write that crosses the limit stores what fits and fails.
class FullDiskSink final : public IRecordSink {
 public:
  FullDiskSink(std::unique_ptr<IRecordSink> inner, std::uint64_t capacity)
      : m_inner(std::move(inner)), m_capacity(capacity) {}
  // A write that ends within the larger of the size already written and the capacity passes
  // through, so rewriting earlier bytes such as the header still succeeds. With capacity 130,
  // writing 138 bytes at 76 ends at 214: only the first 54 bytes are stored, the tracked size
  // becomes 130, and the call fails.
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    const std::uint64_t end = offset + bytes.size();
    if (end <= std::max(m_size, m_capacity)) {
      m_size = std::max(m_size, end);
      return m_inner->WriteAt(offset, bytes);
    }
    // At capacity 0 nothing is stored, because no offset is below 0.
    if (offset < m_capacity) {
      m_inner->WriteAt(offset, bytes.first(static_cast<std::size_t>(m_capacity - offset)));
      m_size = std::max(m_size, m_capacity);
    }
    return false;
  }
  bool Truncate(std::uint64_t size) override {
    // Takes the writer's new size as written without checking capacity, so later writes up to that
    // size pass the check above.
    m_size = size;
    return m_inner->Truncate(size);
  }
  bool Close() override { return m_inner->Close(); }

 private:
  std::unique_ptr<IRecordSink> m_inner;
  std::uint64_t m_capacity;
  std::uint64_t m_size = 0;
};

// Each field differs from its neighbours and from zero so the layout test can find it at its own
// offset; dwEndSecond is later replaced by the second passed to Finish.
Vs4FileHeader SampleHeader() {
  Vs4FileHeader h;
  h.dwStartSecond = 1000;
  h.dwEndSecond = 1000;
  h.abyServerAddress = {192, 168, 1, 20};
  h.byResolution = 3;
  h.byRecordKind = 2;
  h.FirstFrameTime = {2026, 12, 0, 9, 22, 45, 7, 0};
  h.dwFormatTag = kVs4FormatMpeg4;
  h.byAvOption = 3;
  return h;
}

// The step index and prediction vary with i, and the prediction's top bytes are 0xFF, so each
// frame's descriptor is distinct and its high bytes are checked too.
Vs4FrameDescriptor SampleDescriptor(std::uint32_t i) {
  Vs4FrameDescriptor d;
  d.dwInterval = 40;
  d.dwFormatTag = kVs4FormatMpeg4;
  d.byResolution = 3;
  d.byChannel = 2;
  d.StoreTime = {2026, 12, 0, 9, 22, 45, static_cast<std::uint16_t>(i % 60), 0};
  d.dwAdpcmStepIndex = i;
  d.dwAdpcmPrediction = 0xFFFF0000u + i;
  return d;
}

// The byte pattern (i * 31 + k) mod 256 differs between frames, so a frame read back shifted or
// swapped fails the comparison.
std::vector<std::uint8_t> FrameBytes(std::uint32_t i, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = static_cast<std::uint8_t>(i * 31 + k);
  }
  return bytes;
}

// Header fields are little-endian: bytes 12..15 hold the address, 16 the resolution, 17 the record
// kind, 18..47 are zero, and 48 holds the low byte of the year. The checks at 68 and 71 pin the
// first and last bytes of the format tag, and 72 holds byAvOption. Parse must invert Bytes.
TEST(Vs4Format, HeaderAndDescriptorLayout) {
  const auto h = SampleHeader().Bytes();
  EXPECT_EQ(h[12], 192);
  EXPECT_EQ(h[15], 20);
  EXPECT_EQ(h[16], 3);
  EXPECT_EQ(h[17], 2);
  EXPECT_EQ(h[48], 2026 & 0xFF);
  EXPECT_EQ(h[68], 0xEF);
  EXPECT_EQ(h[71], 0x89);
  EXPECT_EQ(h[72], 3);
  EXPECT_TRUE(std::all_of(h.begin() + 18, h.begin() + 48, [](auto b) { return b == 0; }));
  EXPECT_EQ(Vs4FileHeader::Parse(h), SampleHeader());

  // In the descriptor, 16 holds the resolution, 17 is zero and 18 the channel. Byte 40 is the low
  // byte of the step index (5), and byte 47 the top byte of the prediction 0xFFFF0005.
  const auto d = SampleDescriptor(5).Bytes();
  EXPECT_EQ(d[16], 3);
  EXPECT_EQ(d[17], 0);
  EXPECT_EQ(d[18], 2);
  EXPECT_EQ(d[24], 2026 & 0xFF);
  EXPECT_EQ(d[40], 5);
  EXPECT_EQ(d[47], 0xFF);
  EXPECT_EQ(Vs4FrameDescriptor::Parse(d), SampleDescriptor(5));
}

TEST(Vs4Format, ServerAddressBytes) {
  // Only four dot-separated decimal parts, each 0..255, give bytes. A name, a wrong part count, an
  // out-of-range or empty part, trailing text or a four-digit part all give four zero bytes.
  const std::pair<const char*, std::array<std::uint8_t, 4>> cases[] = {
      {"192.168.1.20", {192, 168, 1, 20}},
      {"10.0.0.255", {10, 0, 0, 255}},
      {"camera.local", {}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},
      {"1.2.3.256", {}},
      {"", {}},
      {"1..2.3", {}},
      {"1.2.3.4x", {}},
      {"0001.2.3.4", {}}};
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(ServerAddressBytes(text), bytes) << text;
  }
}

TEST(Vs4Format, FileNames) {
  // Fields run year, month, day of week, day, hour, minute, second, millisecond, giving the time
  // text 260307T090504.
  const SystemTime t{2026, 3, 0, 7, 9, 5, 4, 0};
  struct Case {
    RecordKind kind;
    std::uint8_t format;
    const char* session;
    const char* name;
  } cases[] = {
      {RecordKind::kAlarm, 4, "AB12CDEF", "ALARM_MP4_260307T090504_AB12.vs4"},
      {RecordKind::kAlarm, 0, "AB12", "ALARM_MJPEG_260307T090504_AB12.vs4"},
      {RecordKind::kUser, 4, "zz", "USER_MP4_260307T090504_zz.vs4"},
      {RecordKind::kUser, 0, "", "USER_MJPEG_260307T090504_.vs4"},
      {RecordKind::kSchedule, 4, "../x", "SCH_MP4_260307T090504____x.vs4"},
      {RecordKind::kSchedule, 0, "a/\\b", "SCH_MJPEG_260307T090504_a__b.vs4"},
  };
  for (const Case& c : cases) {
    std::string path = "/rec";
    EXPECT_EQ(BuildRecordFileName(path, c.kind, c.format, t, c.session),
              std::string("/rec/") + c.name);
    EXPECT_EQ(path, "/rec/");  // the setting itself gains the separator
  }
}

// A record file name the recorders build tells its recorder, format and local time back; any
// other name, or a time no clock gives, tells nothing.
TEST(Vs4Format, RecordFileNamesReadBack) {
  const SystemTime t{2026, 3, 0, 7, 9, 5, 4, 0};
  for (const RecordKind kind : {RecordKind::kAlarm, RecordKind::kUser, RecordKind::kSchedule}) {
    for (const std::uint8_t format : {std::uint8_t{4}, std::uint8_t{0}}) {
      for (const char* session : {"AB12", "a-_", "", "../x"}) {
        std::string path = "/rec";
        // substr(5) drops the "/rec/" prefix the builder adds.
        const std::string name = BuildRecordFileName(path, kind, format, t, session).substr(5);
        // Also checks the name with a "_17" suffix, the form CreateUniqueRecordFile gives a
        // repeated name.
        for (const std::string& built : {name, name.substr(0, name.size() - 4) + "_17.vs4"}) {
          const auto parsed = ParseRecordFileName(built);
          ASSERT_TRUE(parsed.has_value()) << built;
          EXPECT_EQ(parsed->kind, kind) << built;
          EXPECT_EQ(parsed->videoFormat, format) << built;
          EXPECT_EQ(parsed->time, t) << built;
        }
      }
    }
  }
  // Refused in turn: a wrong or foreign name, a five-character session, a dot in the session, no
  // separator before the session, a misplaced T, month 13, the 30th of February, hour 24, second
  // 60, an unknown format word, and a six-digit suffix.
  for (const char* other :
       {"notes.vs4", "USER_MP4_260307T090504_AB12.vs5", "USER_MP4_260307T090504_ABCDE.vs4",
        "USER_MP4_260307T090504_AB.2.vs4", "USER_MP4_260307T090504AB12.vs4",
        "USER_MP4_26030T7090504_AB12.vs4", "USER_MP4_261307T090504_AB12.vs4",
        "USER_MP4_260230T090504_AB12.vs4", "USER_MP4_260307T240504_AB12.vs4",
        "USER_MP4_260307T090560_AB12.vs4", "USER_MP3_260307T090504_AB12.vs4",
        "USER_MP4_260307T090504_AB12_123456.vs4"}) {
    EXPECT_FALSE(ParseRecordFileName(other).has_value()) << other;
  }
  // The 29th of February of a leap year.
  EXPECT_TRUE(ParseRecordFileName("ALARM_MP4_280229T000000_x.vs4").has_value());
}

// A lock the system refuses at creation (a network share without locks) is traced, and the
// record goes on: losing it would be worse.
TEST_F(TempDir, ARecordFileTheSystemWillNotLockIsTracedAndWritten) {
  // Starts from the real system calls and replaces only flock, which fails with ENOLCK.
  RecordFileCalls calls = RecordFileCalls::System();
  calls.flock = [](int, int) {
    errno = ENOLCK;
    return -1;
  };
  std::vector<std::string> trace;
  // The observer captures the local vector by reference, so it is removed at 209 before the vector
  // can go out of scope.
  app::SetTraceObserver([&trace](const std::string& line) { trace.push_back(line); });
  const auto path = dir / "n.vs4";
  int error = 0;
  auto sink = CreateRecordFile(path.string(), &error, calls);
  app::SetTraceObserver(nullptr);
  ASSERT_NE(sink, nullptr);
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  EXPECT_TRUE(sink->WriteAt(0, bytes));
  EXPECT_TRUE(sink->Close());
  EXPECT_EQ(ReadFile(path), bytes);
  // Exactly one trace line, with the path and the text of the errno value.
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], "CreateRecordFile : " + path.string() +
                          " cannot be locked (No locks available), recorded without a lock \n");
}

// 80 bytes is the 76-byte header and a 4-byte trailer holding the frame count 0; the header's end
// second comes from Finish, not from the header written first.
TEST_F(TempDir, RecordStoppedBeforeAnyFrameIsEightyBytes) {
  CVs4Writer writer;
  writer.Start(CreateRecordFile((dir / "a.vs4").string()));
  ASSERT_EQ(writer.WriteHeader(SampleHeader()), Vs4Status::kOk);
  EXPECT_EQ(writer.Finish(SampleHeader(), 1005), Vs4Status::kOk);
  const auto bytes = ReadFile(dir / "a.vs4");
  ASSERT_EQ(bytes.size(), 80u);
  auto file = ReadVs4(bytes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header.dwFrameCount, 0u);
  EXPECT_EQ(file->header.dwEndSecond, 1005u);
  EXPECT_EQ(file->trailer, 0u);
  // It reads back, but it is no record.
  EXPECT_EQ(CheckVs4Record(*file), (std::vector<Vs4Finding>{{Vs4Fault::kNoFrames, 0, 0}}));
}

TEST_F(TempDir, FramesReadBackWithTheirIndex) {
  CVs4Writer writer;
  writer.Start(CreateRecordFile((dir / "b.vs4").string()));
  ASSERT_EQ(writer.WriteHeader(SampleHeader()), Vs4Status::kOk);
  // A zero-length frame is included to show an empty payload still gets a descriptor and an index
  // entry.
  const std::size_t sizes[] = {100, 0, 3000, 7};
  const std::uint32_t kinds[] = {1, 0, 2, 0};
  for (std::uint32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(writer.WriteFrame(SampleDescriptor(i), FrameBytes(i, sizes[i]), kinds[i], i == 0),
              Vs4Status::kOk);
  }
  ASSERT_EQ(writer.Finish(SampleHeader(), 1010), Vs4Status::kOk);
  Vs4ReadError error{};
  auto file = ReadVs4(ReadFile(dir / "b.vs4"), &error);
  ASSERT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
  ASSERT_EQ(file->frames.size(), 4u);
  EXPECT_EQ(file->header.dwFrameCount, 4u);
  EXPECT_EQ(file->index[0].dwOffset, 0u);
  // Entry 0 records offset 0, while later entries record where each descriptor starts: 76-byte
  // header, 48-byte descriptor, then frame 0's 100 bytes gives 224.
  EXPECT_EQ(file->index[1].dwOffset, 124u + 100u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    Vs4FrameDescriptor expected = SampleDescriptor(i);
    // The writer numbers frames from 1, fills in each length, and gives only the first frame
    // kVs4NoPreviousFrame as its interval.
    expected.dwNumber = i + 1;
    expected.dwLength = static_cast<std::uint32_t>(sizes[i]);
    if (i == 0) {
      expected.dwInterval = kVs4NoPreviousFrame;
    }
    EXPECT_EQ(file->frames[i].descriptor, expected) << i;
    EXPECT_EQ(file->frames[i].bytes, FrameBytes(i, sizes[i])) << i;
    EXPECT_EQ(file->index[i].dwKind, kinds[i]) << i;
  }
}

TEST_F(TempDir, TheFrameLimitIsNeverPassed) {
  CVs4Writer writer;
  writer.Start(CreateRecordFile((dir / "c.vs4").string()));
  // The status is not checked here; the limit test is the frame loop below.
  writer.WriteHeader(SampleHeader());
  const std::vector<std::uint8_t> tiny{1};
  for (std::uint32_t i = 0; i < kVs4MaxFrames; ++i) {
    ASSERT_EQ(writer.WriteFrame(SampleDescriptor(i), tiny, 1), Vs4Status::kOk) << i;
  }
  // One frame past kVs4MaxFrames is refused with kFileFull, yet Finish still succeeds and the file
  // holds exactly the limit.
  EXPECT_EQ(writer.WriteFrame(SampleDescriptor(0), tiny, 1), Vs4Status::kFileFull);
  ASSERT_EQ(writer.Finish(SampleHeader(), 2000), Vs4Status::kOk);
  auto file = ReadVs4(ReadFile(dir / "c.vs4"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->frames.size(), kVs4MaxFrames);
  EXPECT_EQ(file->index.size(), kVs4MaxFrames);
}

// What a record's writer asks of its sink, in order.
class LoggingSink final : public IRecordSink {
 public:
  // The log is held by reference and must outlive the sink; in the test below, log is declared
  // before writer, so the writer and its sink are destroyed first.
  LoggingSink(std::unique_ptr<IRecordSink> inner, std::vector<std::string>& log)
      : m_inner(std::move(inner)), m_log(log) {}
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    m_log.push_back("write " + std::to_string(bytes.size()) + " at " + std::to_string(offset));
    return m_inner->WriteAt(offset, bytes);
  }
  bool Truncate(std::uint64_t size) override {
    m_log.push_back("truncate " + std::to_string(size));
    return m_inner->Truncate(size);
  }
  bool Sync() override {
    m_log.push_back("sync");
    return m_inner->Sync();
  }
  bool Close() override {
    m_log.push_back("close");
    return m_inner->Close();
  }

 private:
  std::unique_ptr<IRecordSink> m_inner;
  std::vector<std::string>& m_log;
};

// A record's end reaches the disk in order: the index and trailer after the frames, then one
// sync, and only then the header that makes the file a finished record (a disk may keep writes
// in any order until a sync). An end that leaves the header to later (an alarm record, finished
// once its entry is on the disk) writes none: its file stays a record cut short in its finish.
// One sync per record end, none per frame.
TEST_F(TempDir, TheTailIsOnTheDiskBeforeTheHeaderWithOneSyncAtTheEnd) {
  struct Case {
    const char* name;
    bool header;  // Finish, else FinishTail
  };
  for (const Case c : {Case{"Finish", true}, Case{"FinishTail", false}}) {
    SCOPED_TRACE(c.name);
    const auto path = dir / (std::string(c.name) + ".vs4");
    std::vector<std::string> log;
    CVs4Writer writer;
    writer.Start(std::make_unique<LoggingSink>(CreateRecordFile(path.string()), log));
    ASSERT_EQ(writer.WriteHeader(SampleHeader()), Vs4Status::kOk);
    for (std::uint32_t i = 0; i < 3; ++i) {
      // A video frame of the stream (a P-VOP, kind 2), as a finish reads the frames back by.
      std::vector<std::uint8_t> bytes = FrameBytes(i, 100);
      std::copy_n(std::array<std::uint8_t, 4>{0, 0, 1, 0xE0}.begin(), 4, bytes.begin());
      ASSERT_EQ(writer.WriteFrame(SampleDescriptor(i), bytes, 2), Vs4Status::kOk);
    }
    // Marks where the frames' calls end, so that ending holds only what the finish asks of the
    // sink.
    const std::size_t recorded = log.size();
    ASSERT_EQ(c.header ? writer.Finish(SampleHeader(), 1010) : writer.FinishTail(), Vs4Status::kOk);
    const std::vector<std::string> ending(log.begin() + static_cast<std::ptrdiff_t>(recorded),
                                          log.end());
    // One sync in the whole log, counted from Start on, means none was issued per frame.
    EXPECT_EQ(std::count(log.begin(), log.end(), "sync"), 1) << ::testing::PrintToString(log);
    const auto sync = std::find(ending.begin(), ending.end(), "sync");
    ASSERT_NE(sync, ending.end());
    // Before the sync: the tail, written at or after the end of the frames, never the header.
    EXPECT_GE(sync - ending.begin(), 2);
    // The 76-byte header rewrite at offset 0 must not occur before the sync.
    EXPECT_EQ(std::find(ending.begin(), sync, "write 76 at 0"), sync);
    // After it: the header when the end writes it, and the close.
    const std::vector<std::string> after(sync + 1, ending.end());
    const std::vector<std::string> expected =
        c.header ? std::vector<std::string>{"write 76 at 0", "close"}
                 : std::vector<std::string>{"close"};
    EXPECT_EQ(after, expected);
    const auto bytes = ReadFile(path);
    if (c.header) {
      const auto file = ReadVs4(bytes);
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(file->frames.size(), 3u);
    } else {
      EXPECT_FALSE(ReadVs4(bytes).has_value());
      // The FinishTail file fails a full read but classifies as cut in its finish, with all three
      // index entries present.
      const Vs4CutRecord cut = ClassifyCutRecord(bytes);
      ASSERT_TRUE(cut.IsCut()) << Vs4CutText(cut);
      EXPECT_EQ(cut.cut, Vs4Cut::kInFinish);
      EXPECT_EQ(cut.whole.index.size(), 3u);
    }
  }
}

// A record of no frame whose header waits for later gets no trailer: the header alone, a record
// cut short before its first frame, not the 80 bytes of a finished record of no frame.
TEST_F(TempDir, ATailOfNoFrameLeftForLaterIsTheHeaderAlone) {
  const auto path = dir / "empty.vs4";
  CVs4Writer writer;
  writer.Start(CreateRecordFile(path.string()));
  Vs4FileHeader recording = SampleHeader();
  recording.byRecordKind = 1;
  ASSERT_EQ(writer.WriteHeader(recording), Vs4Status::kOk);
  ASSERT_EQ(writer.FinishTail(), Vs4Status::kOk);
  EXPECT_EQ(writer.FramesKept(), 0u);
  const auto bytes = ReadFile(path);
  // 76 bytes is the header alone, with no 4-byte trailer.
  ASSERT_EQ(bytes.size(), 76u);
  EXPECT_EQ(Vs4FileHeader::Parse(std::span(bytes).first<76>()), recording);
}

// A full disk at any point of the record leaves a file that reads back, holding a prefix of the
// frames that were sent, and the failure is reported.
TEST_F(TempDir, FullDiskLeavesAValidFileOfTheFramesKept) {
  // 0 and 50 are below the header, 76 fits only the header, and 130 cuts the first 138-byte frame
  // (48-byte descriptor plus 90 bytes). The larger values keep some frames; 40 frames need over
  // 5500 bytes, so even 5000 runs out.
  for (std::uint64_t capacity : {0ull, 50ull, 76ull, 130ull, 400ull, 1000ull, 3000ull, 5000ull}) {
    const auto path = dir / ("full_" + std::to_string(capacity) + ".vs4");
    CVs4Writer writer;
    writer.Start(std::make_unique<FullDiskSink>(CreateRecordFile(path.string()), capacity));
    Vs4Status status = writer.WriteHeader(SampleHeader());
    std::uint32_t sent = 0;
    // Sending stops at the first status other than kOk.
    for (; sent < 40 && status == Vs4Status::kOk; ++sent) {
      status = writer.WriteFrame(SampleDescriptor(sent), FrameBytes(sent, 90), 1);
    }
    // Finish reports the failure at every capacity, including runs where frames were all accepted
    // but the tail did not fit.
    EXPECT_EQ(writer.Finish(SampleHeader(), 1100), Vs4Status::kWriteFailed) << capacity;
    const auto bytes = ReadFile(path);
    // The file never exceeds the capacity, except that up to 80 bytes are allowed when the
    // capacity is below that.
    EXPECT_LE(bytes.size(), std::max<std::uint64_t>(capacity, 80)) << capacity;
    if (capacity < 80) {
      continue;  // not even the empty record fits
    }
    auto file = ReadVs4(bytes);
    ASSERT_TRUE(file.has_value()) << capacity;
    // Frames that read back are exactly those the writer says it kept, each with its bytes intact.
    EXPECT_EQ(file->frames.size(), writer.FramesKept()) << capacity;
    for (std::uint32_t i = 0; i < file->frames.size(); ++i) {
      EXPECT_EQ(file->frames[i].bytes, FrameBytes(i, 90)) << capacity << " " << i;
    }
  }
}

TEST_F(TempDir, RecordsStartedInOneSecondGetDistinctFiles) {
  const std::string base = (dir / "USER_MP4_260307T090504_AB12.vs4").string();
  std::string first, second, third;
  // The first caller gets the name as given; later callers of the same name get _2, then _3,
  // before the extension.
  auto a = CreateUniqueRecordFile(base, &first);
  auto b = CreateUniqueRecordFile(base, &second);
  auto c = CreateUniqueRecordFile(base, &third);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(first, base);
  EXPECT_EQ(second, (dir / "USER_MP4_260307T090504_AB12_2.vs4").string());
  EXPECT_EQ(third, (dir / "USER_MP4_260307T090504_AB12_3.vs4").string());
  int error = 0;
  // The name out-parameter may be null; a directory that does not exist gives no sink and a
  // non-zero error.
  EXPECT_EQ(CreateUniqueRecordFile((dir / "missing" / "x.vs4").string(), nullptr, &error), nullptr);
  EXPECT_NE(error, 0);
}

TEST(Vs4Read, RefusesDamagedFiles) {
  // A valid two-frame file, built in memory.
  std::vector<std::uint8_t> good;
  Vs4FileHeader h = SampleHeader();
  h.dwFrameCount = 2;
  auto hb = h.Bytes();
  good.insert(good.end(), hb.begin(), hb.end());
  for (std::uint32_t i = 0; i < 2; ++i) {
    auto d = SampleDescriptor(i);
    d.dwNumber = i + 1;
    d.dwLength = 10;
    auto db = d.Bytes();
    good.insert(good.end(), db.begin(), db.end());
    auto f = FrameBytes(i, 10);
    good.insert(good.end(), f.begin(), f.end());
  }
  // Index entries as (offset, kind) pairs, then the trailer count, each as four little-endian
  // bytes. 134 is the 76-byte header plus one 48-byte descriptor and its 10 frame bytes.
  for (std::uint32_t v : {0u, 1u, 76u + 58u, 1u, 2u}) {
    for (int k = 0; k < 4; ++k) {
      good.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
  }
  ASSERT_TRUE(ReadVs4(good).has_value());

  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    Vs4ReadError expected;
  } cases[] = {
      {"header count differs from trailer", 0, 3, Vs4ReadError::kCountMismatch},
      {"frame length into the index", 76 + 4, 200, Vs4ReadError::kFramePastEnd},
      {"frame length short of the index", 76 + 4, 9, Vs4ReadError::kFramePastEnd},
      {"index entry 1 wrong", good.size() - 12, 0, Vs4ReadError::kIndexMismatch},
      {"huge count", 3, 0x7F, Vs4ReadError::kTooManyFrames},
  };
  for (const Case& c : cases) {
    auto bad = good;
    bad[c.at] = c.value;
    if (c.at == 0) {
      bad[bad.size() - 4] = 2;
    }
    Vs4ReadError error{};
    EXPECT_FALSE(ReadVs4(bad, &error).has_value()) << c.name;
    EXPECT_EQ(error, c.expected) << c.name;
  }
  // Every proper prefix, including the empty one, is refused.
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(ReadVs4(std::span(good).first(n)).has_value()) << n;
  }
  // 300 bytes of one repeated value read as no record.
  std::vector<std::uint8_t> garbage(300, 0xA5);
  EXPECT_FALSE(ReadVs4(garbage).has_value());
}

}  // namespace
