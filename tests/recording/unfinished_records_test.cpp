// Records cut short by a crash, a kill or a power cut are finished at the next start with their
// whole frames, in the record format; files in use, finished files and files that are not
// records of this program are left as they are.
#include "media/record/unfinished_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fakes/stream_packets.h"
#include "fakes/temp_folder.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/record_sink.h"
#include "media/record/vs4_writer.h"
#include "media/stamp_interval.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

constexpr std::uint32_t kStartSecond = 5000;
const SystemTime kFirstFrameTime{2026, 5, 0, 14, 10, 20, 30, 0};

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
  const auto live = m_folder / "live.vs4";
  Record(live, RecordKind::kUser, 10).reset();  // the program ends without finishing it
  const Bytes full = ReadBytes(live);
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
      if (c.whole == 0 && kind == RecordKind::kUser) {
        // As a stop leaves a user record of no frame: no file.
        EXPECT_EQ(record.result, UnfinishedResult::kRemoved);
        EXPECT_FALSE(std::filesystem::exists(path));
        continue;
      }
      ASSERT_EQ(record.result, UnfinishedResult::kFinished);
      EXPECT_EQ(record.header.dwFrameCount, c.whole);
      ExpectFinished(path, c.whole, c.name);
      if (c.whole == 0) {
        EXPECT_EQ(ReadBytes(path).size(), 80u);  // the alarm keeps its empty record
      }
      // Finished once, it is left as it is.
      const Bytes finished = ReadBytes(path);
      EXPECT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kNotUnfinished);
      EXPECT_EQ(ReadBytes(path), finished);
    }
  }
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
  for (const auto& path : {done, empty, foreign, otherKind, shortFile}) {
    const Bytes before = ReadBytes(path);
    EXPECT_EQ(FinishUnfinishedRecord(path.string()).result, UnfinishedResult::kNotUnfinished)
        << path;
    EXPECT_EQ(ReadBytes(path), before) << path;
  }
}

// The start-up step: every record cut short in the folder is finished, an alarm record among
// them enters the alarm list with its frames, first-frame time and server.
TEST_F(UnfinishedRecordsTest, StartUpFinishesTheFolderAndEntersTheAlarmRecords) {
  const auto records = m_folder / "records";
  std::filesystem::create_directories(records);
  const auto program = m_folder / "program";
  std::filesystem::create_directories(program);
  const auto alarm = records / "ALARM_MP4_260514T102030_ab12.vs4";
  const auto user = records / "USER_MP4_260514T102030_ab12.vs4";
  Record(alarm, RecordKind::kAlarm, 9).reset();
  const Bytes alarmBytes = ReadBytes(alarm);
  const std::uint64_t insideFrame9 = m_offsets[8] + kVs4DescriptorBytes + 1;
  WriteBytes(alarm, std::span(alarmBytes).first(insideFrame9));
  Record(user, RecordKind::kUser, 5).reset();
  const auto busy = records / "USER_MP4_260514T102031_ab12.vs4";
  const auto writing = Record(busy, RecordKind::kUser, 3);
  WriteBytes(records / "notes.txt", Bytes(10, 'x'));

  const std::vector<UnfinishedRecord> found =
      FinishUnfinishedRecords(records.string(), program.string() + "/");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].path, alarm.string());
  EXPECT_EQ(found[0].result, UnfinishedResult::kFinished);
  EXPECT_EQ(found[1].path, user.string());
  EXPECT_EQ(found[1].result, UnfinishedResult::kFinished);
  EXPECT_EQ(found[2].path, busy.string());
  EXPECT_EQ(found[2].result, UnfinishedResult::kInUse);
  ExpectFinished(alarm, 8, "alarm");
  ExpectFinished(user, 5, "user");

  g_AlarmDatabase.SetProgramDir(program.string() + "/");
  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().FileName(), alarm.string());
  EXPECT_EQ(list->front().dwFrames, 8u);
  EXPECT_EQ(list->front().StartTime, kFirstFrameTime);
  EXPECT_EQ(list->front().Server(), "192.168.7.9");
}

}  // namespace
