#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fakes/held_syncs.h"
#include "fakes/record_stop.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "media/alarm_db/alarm_database.h"
#include "media/record/record_sink.h"
#include "media/record/recorder.h"
#include "media/record/unfinished_records.h"
#include "media/record_buffer.h"
#include "platform/disk_sync.h"
#include "platform/message_box.h"
#include "platform/testing/manual_clock.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Frame i is a key frame when i % 10 == 3.
std::uint32_t KindOf(std::uint32_t i) {
  return i % 10 == 3 ? kKindMpeg4I : kKindMpeg4P;
}

// Frame i as the stream brings it: a video frame's start code, then a VOP of its kind (what the
// finish of an alarm record reads the frames back by), then bytes of its own.
std::vector<std::uint8_t> FrameBytes(std::uint32_t i) {
  std::vector<std::uint8_t> bytes(100 + i % 50);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<std::uint8_t>(i * 7 + k);
  }
  const std::uint8_t vopType = KindOf(i) == kKindMpeg4I ? 0x00 : 0x40;
  const std::array<std::uint8_t, 13> head{0, 0, 1, 0xE0, 0, 0, 0, 0, 0, 0, 1, 0xB6, vopType};
  std::copy(head.begin(), head.end(), bytes.begin());
  return bytes;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kavelin_rec_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    program = dir.string() + "_program";
    std::filesystem::remove_all(program);
    std::filesystem::create_directories(program);
    ASSERT_TRUE(ring.Allocate());
    env = RecorderEnvironment::Defaults();
    env.ring = &ring;
    env.endOfStreams = &endOfStreams;
    env.sessionId = [] { return std::string("AB12xyz"); };
    env.serverAddress = [] { return std::string("10.1.2.3"); };
    env.localTime = [] { return SystemTime{2026, 12, 0, 9, 23, 0, 0, 0}; };
    env.freeDiskBytes = [this](const std::string&) { return freeBytes.load(); };
    env.showMessage = [this](std::string_view text, std::uint32_t flags) {
      std::lock_guard lock(mutex);
      messages.emplace_back(text);
      boxFlags.push_back(flags);
    };
    env.onAlarmRecordEnded = [this](std::uint32_t frames) { alarmFrames = frames; };
    env.tickCount = [this] { return ticks.load(); };
    env.programDir = [this] { return program.string(); };
  }
  void TearDown() override {
    SetRecordBufferReaders({});
    g_AlarmDatabase.SetRenameCall({});
    platform::SetSyncCall({});
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(program);
  }

  // Frames from..to-1, frame i stamped (i - back) * 3600 (40 ms apart) and filed in second
  // storeSecond of the minute.
  void Store(std::uint32_t from, std::uint32_t to, std::uint32_t back = 0) {
    for (std::uint32_t i = from; i < to; ++i) {
      const auto bytes = FrameBytes(i);
      RecordFrame frame;
      frame.bytes = bytes;
      frame.pts = (i - back) * 3600;
      frame.kind = KindOf(i);
      RecordContext context;
      context.frameWidth = 704;
      context.frameHeight = 576;
      context.now = {2026, 12, 0, 9, 23, 0, storeSecond.load(), 0};
      ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
    }
    // Until every recorder has given the ring back, so the test changes conditions between
    // frames, not in the middle of one.
    ASSERT_TRUE(fakes::WaitUntil([&] { return FreeSemsBack(); }));
  }

  // Every recorder has given the ring back.
  static bool FreeSemsBack() {
    for (const auto& reader : GetRecordBufferReaders()) {
      if (reader && reader->FreeSem().Count() != 1) {
        return false;
      }
    }
    return true;
  }

  // A user recorder with its thread, recording into a record opened in the test's folder.
  std::shared_ptr<CUserRecord> RecordingUser() {
    auto user = std::make_shared<CUserRecord>(env);
    SetRecordBufferReaders({nullptr, user, nullptr});
    EXPECT_TRUE(user->CreateThread(4));
    std::string path = dir.string();
    EXPECT_TRUE(user->OpenRecordFile(path, 4));
    EXPECT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
    return user;
  }

  // Every file the recorder handed over is finished.
  static void Finished(CRecorder& recorder) { ASSERT_TRUE(recorder.WaitForFinishes(20000)); }

  // An alarm or a user recorder with its thread, the ring's reader.
  std::shared_ptr<CAlarmRecord> AlarmRecorder() {
    auto alarm = std::make_shared<CAlarmRecord>(env);
    SetRecordBufferReaders({alarm, nullptr, nullptr});
    EXPECT_TRUE(alarm->CreateThread(4));
    return alarm;
  }
  std::shared_ptr<CUserRecord> UserRecorder(std::uint8_t videoFormat = 4) {
    auto user = std::make_shared<CUserRecord>(env);
    SetRecordBufferReaders({nullptr, user, nullptr});
    EXPECT_TRUE(user->CreateThread(videoFormat));
    return user;
  }
  // Opens a record in the test's folder and waits until the recorder's thread records it.
  template <typename Recorder>
  void Begin(Recorder& recorder, std::uint8_t videoFormat = 4) {
    std::string path = dir.string();
    ASSERT_TRUE(recorder.OpenRecordFile(path, videoFormat));
    ASSERT_TRUE(fakes::WaitUntil([&] { return recorder.IsRecording(); }));
  }
  // Stops the record and waits until its file is finished.
  static void End(CRecorder& recorder) {
    ASSERT_TRUE(fakes::StopRecordAwaited(recorder));
    Finished(recorder);
  }

  // The alarm list of the program folder, by the files its entries name.
  // The files the alarm list on the disk names, read as they are: a look that writes nothing
  // (a list loaded through the database would be made when missing, waiting for the disk).
  std::vector<std::string> ListedFiles() {
    g_AlarmDatabase.SetProgramDir(program.string());
    const std::filesystem::path list = program / kAlarmDataFileName;
    std::vector<std::string> names;
    if (!std::filesystem::exists(list)) {
      return names;
    }
    const std::vector<std::uint8_t> bytes = ReadFile(list.string());
    for (const AlarmDataRecord& entry :
         ParseAlarmData(bytes).value_or(std::vector<AlarmDataRecord>{})) {
      names.push_back(entry.FileName());
    }
    return names;
  }

  // The frames of the file, by their number in the stream.
  void ExpectFrames(const std::string& path, std::uint32_t first, std::uint32_t last) {
    Vs4ReadError error{};
    auto file = ReadVs4(ReadFile(path), &error);
    ASSERT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
    ASSERT_EQ(file->frames.size(), last - first + 1);
    for (std::uint32_t i = first; i <= last; ++i) {
      const auto& frame = file->frames[i - first];
      EXPECT_EQ(frame.bytes, FrameBytes(i)) << i;
      EXPECT_EQ(frame.descriptor.dwNumber, i - first + 1);
      EXPECT_EQ(file->index[i - first].dwKind, KindOf(i)) << i;
    }
    EXPECT_EQ(file->header.abyServerAddress, (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(file->header.byResolution, 3);
    EXPECT_EQ(file->header.dwFormatTag, kVs4FormatMpeg4);
  }

  std::filesystem::path dir;
  std::filesystem::path program;  // the alarm list's folder
  CSystemBuffer ring;
  platform::Event endOfStreams{platform::ResetMode::Manual};
  RecorderEnvironment env;
  std::atomic<std::uint64_t> freeBytes{1ull << 40};
  std::mutex mutex;
  std::vector<std::string> messages;
  std::vector<std::uint32_t> boxFlags;  // of each message
  std::atomic<std::uint32_t> alarmFrames{0};
  std::atomic<std::uint32_t> ticks{1000000};  // the tick count the headers' seconds come from
  std::atomic<std::uint16_t> storeSecond{0};  // the second of the minute frames are filed in
};

TEST_F(RecorderTest, UserRecordByHandStartsAtTheLatestKeyFrame) {
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(4));
  Store(0, 16);  // key frames at 3 and 13
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  EXPECT_EQ(path, dir.string() + "/");
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(16, 40);
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  EXPECT_FALSE(user->HasOpenFile());
  Finished(*user);
  EXPECT_EQ(user->LastStatus(), Vs4Status::kOk);
  EXPECT_EQ(user->LastFileName(), dir.string() + "/USER_MP4_261209T230000_AB12.vs4");
  ExpectFrames(user->LastFileName(), 13, 39);
  auto file = ReadVs4(ReadFile(user->LastFileName()));
  EXPECT_EQ(file->frames[0].descriptor.dwInterval, kVs4NoPreviousFrame);
  EXPECT_EQ(file->header.byRecordKind, 2);

  // A second record in the same second gets its own file.
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(40, 45);
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  Finished(*user);
  EXPECT_EQ(user->LastFileName(), dir.string() + "/USER_MP4_261209T230000_AB12_2.vs4");
  ExpectFrames(user->LastFileName(), 33, 44);
  EXPECT_TRUE(user->ExitThread(10000));
}

// Stamps that step back in the middle of a record (the device's clock set back) leave the file
// paced as before: the frame after the step waits the last forward interval.
TEST_F(RecorderTest, StampsSteppingBackKeepTheRecordsPace) {
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(4));
  Store(0, 16);
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(16, 24, 10);  // frame 16 is stamped as frame 6 was
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  Finished(*user);
  ExpectFrames(user->LastFileName(), 13, 23);
  const auto file = ReadVs4(ReadFile(user->LastFileName()));
  ASSERT_TRUE(file.has_value());
  std::vector<std::uint32_t> intervals;
  for (const Vs4Frame& frame : file->frames) {
    intervals.push_back(frame.descriptor.dwInterval);
  }
  std::vector<std::uint32_t> expected(11, 40);
  expected[0] = kVs4NoPreviousFrame;
  EXPECT_EQ(intervals, expected);
  EXPECT_TRUE(CheckVs4Record(*file).empty());
  EXPECT_TRUE(user->ExitThread(10000));
}

TEST_F(RecorderTest, AlarmRecordTakesThePreRecordFromTheFirstKeyFrameAndIsEntered) {
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  Store(0, 20);
  std::string path = dir.string();
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  std::string again = dir.string();
  EXPECT_FALSE(alarm->OpenRecordFile(again, 4));  // never while a file is open
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(20, 30);
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  Finished(*alarm);
  ExpectFrames(alarm->LastFileName(), 3, 29);
  EXPECT_EQ(alarmFrames.load(), 27u);
  EXPECT_EQ(alarm->FillCount(), 30);
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{alarm->LastFileName()});
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// Two alarms in one session. As the first record ends, the compose thread hands the recorder
// one more frame (it found the recorder recording just before the record ended). That frame
// belongs to no record: the second record's header holds the seconds of its own start and of its
// own frames' filing and the picture of its own frames, and its frames are its own.
TEST_F(RecorderTest, EachAlarmOfASessionHoldsTheSecondsOfItsOwnRecord) {
  std::atomic<CAlarmRecord*> self{nullptr};
  std::atomic<bool> handOver{false};
  env.onAlarmRecordEnded = [&](std::uint32_t frames) {
    alarmFrames = frames;
    if (handOver.exchange(false)) {
      self.load()->TakeStoredFrame(ring);
    }
  };
  auto alarm = std::make_shared<CAlarmRecord>(env);
  self = alarm.get();
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  Store(0, 20);
  std::string path = dir.string();
  ticks = 1000500;
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(20, 25);
  storeSecond = 6;
  Store(25, 30);
  ticks = 1006200;
  // The compose thread, in the middle of filing frame 30, as the alarm ends.
  ASSERT_TRUE(alarm->FreeSem().Wait(0));
  const auto bytes = FrameBytes(30);
  RecordFrame frame;
  frame.bytes = bytes;
  frame.pts = 30 * 3600;
  frame.kind = KindOf(30);
  RecordContext context;
  context.frameWidth = 704;
  context.frameHeight = 576;
  context.now = {2026, 12, 0, 9, 23, 0, storeSecond.load(), 0};
  ASSERT_TRUE(ring.Store(frame, context));
  ASSERT_TRUE(alarm->IsRecording());
  handOver = true;
  alarm->RequestStop();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !alarm->HasOpenFile(); }));
  EXPECT_FALSE(handOver.load());
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->FreeSem().Count() == 1; }));
  const std::string first = alarm->LastFileName();
  Store(31, 40);

  ticks = 1007900;
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  storeSecond = 7;
  Store(40, 45);
  storeSecond = 13;
  Store(45, 50);
  ticks = 1013100;
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  Finished(*alarm);
  const std::string second = alarm->LastFileName();
  ASSERT_NE(first, second);

  ExpectFrames(first, 3, 29);
  ExpectFrames(second, 3, 49);  // the ring has not wrapped: from its first key frame
  const auto a = ReadVs4(ReadFile(first));
  const auto b = ReadVs4(ReadFile(second));
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(a->header.dwStartSecond, 1000u);
  EXPECT_EQ(a->header.dwEndSecond, 1006u);
  EXPECT_EQ(b->header.dwStartSecond, 1007u);
  EXPECT_EQ(b->header.dwEndSecond, 1013u);
  EXPECT_EQ(b->header.byRecordKind, 1);
  EXPECT_EQ(alarmFrames.load(), 47u);
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// The recorder's thread held up between the record's start and its first pass (the process
// stopped, a disk that does not answer): the pre-record's frames were filed before the hold, the
// next ones after it. The header's seconds count from the record's start, so that its length is
// no shorter than the time its frames were filed over: to the stop (a user record), or by the
// span its frames were filed over from its first pass's (an alarm record, finished once entered,
// as a start finishes one).
TEST_F(RecorderTest, AFirstPassThatComesLateKeepsTheSecondsFromTheRecordsStart) {
  for (const RecordKind kind : {RecordKind::kAlarm, RecordKind::kUser}) {
    SCOPED_TRACE(kind == RecordKind::kAlarm ? "alarm" : "user");
    storeSecond = 0;
    Store(0, 20);
    std::shared_ptr<CRecorder> recorder;
    if (kind == RecordKind::kAlarm) {
      recorder = std::make_shared<CAlarmRecord>(env);
      SetRecordBufferReaders({recorder, nullptr, nullptr});
    } else {
      recorder = std::make_shared<CUserRecord>(env);
      SetRecordBufferReaders({nullptr, recorder, nullptr});
    }
    ASSERT_TRUE(recorder->CreateThread(4));
    std::string path = dir.string();
    ticks = 3000400;
    ASSERT_TRUE(kind == RecordKind::kAlarm
                    ? static_cast<CAlarmRecord&>(*recorder).OpenRecordFile(path, 4)
                    : static_cast<CUserRecord&>(*recorder).OpenRecordFile(path, 4));
    ASSERT_TRUE(fakes::WaitUntil([&] { return recorder->IsRecording(); }));
    ticks = 3025300;  // the first pass comes with the next frame, 25 s on
    storeSecond = 25;
    Store(20, 25);
    storeSecond = 26;
    Store(25, 30);
    ticks = 3026100;
    ASSERT_TRUE(fakes::StopRecordAwaited(*recorder));
    Finished(*recorder);
    const auto file = ReadVs4(ReadFile(recorder->LastFileName()));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->header.dwStartSecond, 3000u);
    EXPECT_EQ(file->header.dwEndSecond, kind == RecordKind::kAlarm ? 3001u : 3026u);
    EXPECT_TRUE(recorder->ExitThread(10000));
  }
}

// An alarm record's end: its index on the disk (synced), the file closed still looking cut short,
// then its entry in the alarm list, and only then the header that makes the file look finished.
// The file as a kill leaves it at the entry, with the entry made or not yet, is finished at the
// next start and entered once; after the header it is finished.
TEST_F(RecorderTest, AnAlarmRecordIsEnteredBeforeItsFileLooksFinished) {
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  ASSERT_GE(clip.size(), 20u);
  const auto storeClip = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      RecordFrame frame;
      frame.bytes = clip[i].frame;
      frame.pts = clip[i].pts;
      frame.kind = clip[i].key ? kKindMpeg4I : kKindMpeg4P;
      RecordContext context;
      context.frameWidth = 176;
      context.frameHeight = 144;
      context.now = {2026, 12, 0, 9, 23, 0, static_cast<std::uint16_t>(i / 30), 0};
      ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
      ASSERT_TRUE(fakes::WaitUntil([&] { return FreeSemsBack(); }));
    }
  };
  // The syncs and the alarm list's rewrites, in their order; at the rewrite, the record file.
  std::mutex logLock;
  std::vector<std::string> log;
  const auto note = [&](const char* what) {
    const std::lock_guard lock(logLock);
    log.emplace_back(what);
  };
  platform::SetSyncCall([&](int fd, platform::SyncKind kind) {
    note("sync");
    return kind == platform::SyncKind::kData ? ::fdatasync(fd) : ::fsync(fd);
  });
  std::vector<std::uint8_t> atEntry;
  std::atomic<CAlarmRecord*> self{nullptr};
  g_AlarmDatabase.SetRenameCall([&](const char* from, const char* to, unsigned flags) {
    note("entry");
    atEntry = ReadFile(self.load()->LastFileName());
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
  });
  auto alarm = std::make_shared<CAlarmRecord>(env);
  self = alarm.get();
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  storeClip(0, 10);
  std::string path = dir.string();
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  storeClip(10, 20);
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  ASSERT_TRUE(alarm->ExitThread(10000));
  Finished(*alarm);
  g_AlarmDatabase.SetRenameCall({});
  platform::SetSyncCall({});
  const std::string name = alarm->LastFileName();
  const auto finished = ReadVs4(ReadFile(name));
  ASSERT_TRUE(finished.has_value());
  ASSERT_EQ(finished->frames.size(), 20u);
  EXPECT_EQ(alarmFrames.load(), 20u);
  // The alarm list holds the record once, with its frames, first frame's time and server.
  const auto expectEntered = [&] {
    g_AlarmDatabase.SetProgramDir(program.string());
    const auto list = g_AlarmDatabase.LoadList();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].FileName(), name);
    EXPECT_EQ((*list)[0].dwFrames, 20u);
    EXPECT_EQ((*list)[0].StartTime, finished->header.FirstFrameTime);
    EXPECT_EQ((*list)[0].Server(), "10.1.2.3");
  };
  expectEntered();
  // The record's tail went to the disk before its entry; one entry.
  const auto entry = std::find(log.begin(), log.end(), "entry");
  ASSERT_NE(entry, log.end()) << ::testing::PrintToString(log);
  EXPECT_NE(std::find(log.begin(), entry, "sync"), entry) << ::testing::PrintToString(log);
  EXPECT_EQ(std::count(log.begin(), log.end(), "entry"), 1);

  // At the entry: a record cut short in its finish, with its whole frames and index.
  ASSERT_FALSE(atEntry.empty());
  EXPECT_FALSE(ReadVs4(atEntry).has_value());
  const Vs4CutRecord cut = ClassifyCutRecord(atEntry);
  ASSERT_TRUE(cut.IsCut()) << Vs4CutText(cut);
  EXPECT_EQ(cut.cut, Vs4Cut::kInFinish);
  EXPECT_EQ(cut.whole.index.size(), 20u);

  for (const bool entryMade : {false, true}) {
    SCOPED_TRACE(entryMade ? "killed after the entry" : "killed before the entry");
    std::filesystem::remove_all(program);
    std::filesystem::create_directories(program);
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(atEntry.data()),
               static_cast<std::streamsize>(atEntry.size()));
    g_AlarmDatabase.SetProgramDir(program.string());
    if (entryMade) {
      g_AlarmDatabase.SetRecordFileName(name);
      g_AlarmDatabase.SetRecordStartTime(finished->header.FirstFrameTime);
      ASSERT_TRUE(g_AlarmDatabase.AppendRecord(20, "10.1.2.3"));
    }
    FinishUnfinishedRecords(dir.string(), program.string(), {"10.1.2.3", 3});
    const auto file = ReadVs4(ReadFile(name));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->frames.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
      EXPECT_EQ(file->frames[i].bytes, finished->frames[i].bytes) << i;
    }
    expectEntered();
  }
}

// A record whose end comes right after it opened, before the compose thread handed it a frame
// (an alarm over at once, the program ending, the streams ending), still holds the pre-record it
// was opened for: the ring's frames from its first key frame on.
TEST_F(RecorderTest, ARecordEndedRightAfterItOpenedHoldsItsPreRecord) {
  struct Case {
    const char* name;
    std::function<void(CRecorder&)> end;
  };
  const Case cases[] = {
      {"StopRecord", [](CRecorder& r) { EXPECT_TRUE(fakes::StopRecordAwaited(r)); }},
      {"the alarm's end", [](CRecorder& r) { r.RequestStop(); }},
      {"EndRecords", [](CRecorder& r) { EXPECT_TRUE(fakes::EndRecordsAwaited(r)); }},
      {"the end of the streams", [this](CRecorder&) { endOfStreams.Set(); }},
  };
  Store(0, 20);  // key frames at 3 and 13
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endOfStreams.Reset();
    alarmFrames = 999;
    auto alarm = std::make_shared<CAlarmRecord>(env);
    SetRecordBufferReaders({alarm, nullptr, nullptr});
    ASSERT_TRUE(alarm->CreateThread(4));
    std::string path = dir.string();
    ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
    c.end(*alarm);
    ASSERT_TRUE(fakes::WaitUntil([&] { return !alarm->HasOpenFile(); }));
    Finished(*alarm);
    ExpectFrames(alarm->LastFileName(), 3, 19);
    EXPECT_EQ(alarmFrames.load(), 17u);
    EXPECT_TRUE(alarm->ExitThread(10000));
    EXPECT_EQ(alarm->FreeSem().Count(), 1u);
  }
}

// An alarm over before its first frame reached the record: the alarm happened, and the record
// keeps its 80-byte file of frame count 0, with the time the alarm began and the session's
// picture, entered in the alarm list.
TEST_F(RecorderTest, AnAlarmRecordOfNoFrameKeepsItsEmptyFile) {
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  Store(0, 2);
  std::string path = dir.string();
  ticks = 2000700;
  alarmFrames = 999;
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  ticks = 2003100;
  alarm->RequestStop();  // as the end of the alarm asks for it
  ASSERT_TRUE(fakes::WaitUntil([&] { return !alarm->HasOpenFile(); }));
  Finished(*alarm);
  EXPECT_EQ(alarmFrames.load(), 0u);
  const auto bytes = ReadFile(alarm->LastFileName());
  ASSERT_EQ(bytes.size(), 80u);
  const auto file = ReadVs4(bytes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header.dwFrameCount, 0u);
  EXPECT_EQ(file->header.byRecordKind, 1);
  // Finished as a start finishes a record of no frame: it ran for none of its frames' time.
  EXPECT_EQ(file->header.dwStartSecond, 2000u);
  EXPECT_EQ(file->header.dwEndSecond, 2000u);
  EXPECT_EQ(file->header.byResolution, 3);
  EXPECT_EQ(file->header.dwFormatTag, kVs4FormatMpeg4);
  EXPECT_EQ(file->header.FirstFrameTime, (SystemTime{2026, 12, 0, 9, 23, 0, 0, 0}));
  EXPECT_EQ(file->header.abyServerAddress, (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
  EXPECT_EQ(CheckVs4Record(*file), (std::vector<Vs4Finding>{{Vs4Fault::kNoFrames, 0, 0}}));
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{alarm->LastFileName()});
  EXPECT_TRUE(alarm->ExitThread(10000));
}

TEST_F(RecorderTest, AFullDiskStopsTheRecordWithAValidFileAndAMessage) {
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  Store(0, 5);
  std::string path = dir.string();
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(5, 10);
  freeBytes = 50ull << 20;
  Store(10, 11);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !alarm->HasOpenFile(); }));
  Finished(*alarm);
  ExpectFrames(alarm->LastFileName(), 3, 9);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kDiskFullText);
    EXPECT_EQ(boxFlags, std::vector<std::uint32_t>{platform::MB_OK});
  }
  // No room: the alarm recorder does not start.
  std::string next = dir.string();
  EXPECT_FALSE(alarm->OpenRecordFile(next, 4));
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// The user recorder tells when its record file is closed, by a stop or by itself (a full disk):
// once the file is closed, so that the RECORD button, which reads it then, shows no record.
TEST_F(RecorderTest, UserRecordTellsWhenItsFileIsClosed) {
  std::atomic<int> told{0};
  std::atomic<bool> openWhenTold{false};
  std::atomic<CUserRecord*> self{nullptr};
  env.onUserRecordClosed = [&] {
    ++told;
    openWhenTold = openWhenTold || self.load()->HasOpenFile();
  };
  auto user = RecordingUser();
  self = user.get();
  Store(0, 8);
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  ASSERT_TRUE(fakes::WaitUntil([&] { return told.load() == 1; }));

  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(8, 10);
  EXPECT_EQ(told.load(), 1);
  freeBytes = 50ull << 20;
  Store(10, 11);
  ASSERT_TRUE(fakes::WaitUntil([&] { return told.load() == 2; }));
  EXPECT_FALSE(user->HasOpenFile());
  EXPECT_FALSE(openWhenTold.load());
  EXPECT_TRUE(user->ExitThread(10000));
}

TEST_F(RecorderTest, UserRecordSurvivesTheEndOfTheStreamsAndContinuesAfterRelogin) {
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(4));
  Store(0, 4);
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(4, 8);
  endOfStreams.Set();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !user->IsRecording(); }));
  EXPECT_TRUE(user->HasOpenFile());
  EXPECT_TRUE(user->ExitThread(10000));

  endOfStreams.Reset();
  ASSERT_TRUE(user->CreateThread(4));
  ASSERT_TRUE(user->Interrupt());
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(8, 12);
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  Finished(*user);
  ExpectFrames(user->LastFileName(), 3, 11);
  EXPECT_TRUE(user->ExitThread(10000));
}

TEST_F(RecorderTest, ScheduleRecordsInsideItsWindow) {
  std::atomic<std::int64_t> now{50};
  env.nowSeconds = [&now] { return now.load(); };
  auto sch = std::make_shared<CSchRecord>(env);
  std::array<ScheduleEntry, 10> entries{};
  entries[4] = {100, 200, true};
  sch->SetSchedule(entries, dir.string());
  SetRecordBufferReaders({nullptr, nullptr, sch});
  ASSERT_TRUE(sch->CreateThread(4));
  Store(0, 6);
  now = 150;
  ASSERT_TRUE(fakes::WaitUntil([&] { return sch->IsRecording(); }));
  Store(6, 12);
  now = 201;
  Store(12, 13);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !sch->HasOpenFile(); }));
  Finished(*sch);
  EXPECT_EQ(sch->LastFileName(), dir.string() + "/SCH_MP4_261209T230000_AB12.vs4");
  ExpectFrames(sch->LastFileName(), 3, 11);
  EXPECT_TRUE(sch->ExitThread(10000));
}

TEST_F(RecorderTest, UserRecordRollsOverIntoANewFileAtTheFrameLimit) {
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(0));  // JPEG: no pre-record, every frame from the start
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 0));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  const std::string first = user->LastFileName();
  std::vector<std::uint8_t> tiny{7};
  RecordFrame frame;
  frame.bytes = tiny;
  frame.kind = kKindJpeg;
  RecordContext context;
  context.videoFormat = 0;
  for (std::uint32_t i = 0; i < kVs4MaxFrames + 5; ++i) {
    ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
    if (i + 1 == kVs4MaxFrames) {
      // The pass after the limit finishes the file and opens the next one.
      ASSERT_TRUE(
          fakes::WaitUntil([&] { return user->FilesFinished() == 1 && user->IsRecording(); }));
    }
  }
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->FreeSem().Count() == 1; }));
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  Finished(*user);
  auto full = ReadVs4(ReadFile(first));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->frames.size(), kVs4MaxFrames);
  EXPECT_EQ(full->index.size(), kVs4MaxFrames);
  EXPECT_NE(user->LastFileName(), first);
  auto next = ReadVs4(ReadFile(user->LastFileName()));
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->frames.size(), 5u);
  EXPECT_EQ(next->header.dwFormatTag, kVs4FormatJpeg);
  EXPECT_TRUE(user->ExitThread(10000));
}

// A schedule window that outlasts a full file goes on in the next file, opened within the pass
// that filled the first one: every frame filed while the window lasts is in one of the two. No
// poll of the schedule comes in between (its clock stands still).
TEST_F(RecorderTest, ScheduleRecordGoesOnInItsNextFileAtTheFrameLimit) {
  platform::testing::ManualClock clock;
  env.clock = &clock;
  std::atomic<std::int64_t> now{150};
  env.nowSeconds = [&now] { return now.load(); };
  auto sch = std::make_shared<CSchRecord>(env);
  std::array<ScheduleEntry, 10> entries{};
  entries[0] = {100, 200, true};
  sch->SetSchedule(entries, dir.string());
  SetRecordBufferReaders({nullptr, nullptr, sch});
  ASSERT_TRUE(sch->CreateThread(0));  // JPEG: the next file starts at the newest picture
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(1000);
  ASSERT_TRUE(fakes::WaitUntil([&] { return sch->IsRecording(); }));
  const std::string first = sch->LastFileName();
  const auto store = [&](std::uint32_t i) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(i),
                                            static_cast<std::uint8_t>(i >> 8)};
    RecordFrame frame;
    frame.bytes = bytes;
    frame.kind = kKindJpeg;
    frame.pts = i * 3003;
    RecordContext context;
    context.videoFormat = 0;
    context.frameWidth = 352;
    context.frameHeight = 288;
    ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
  };
  for (std::uint32_t i = 0; i < kVs4MaxFrames + 5; ++i) {
    store(i);
  }
  ASSERT_TRUE(fakes::WaitUntil([&] { return sch->FreeSem().Count() == 1; }));
  now = 201;  // the window is over: the next frame ends the record
  store(kVs4MaxFrames + 5);
  ASSERT_TRUE(fakes::WaitUntil([&] { return sch->FilesFinished() == 2; }));
  EXPECT_FALSE(sch->HasOpenFile());
  const std::string second = sch->LastFileName();
  ASSERT_NE(second, first);
  const auto frameNumber = [](const Vs4Frame& f) {
    return static_cast<std::uint32_t>(f.bytes.at(0) | f.bytes.at(1) << 8);
  };
  const auto full = ReadVs4(ReadFile(first));
  const auto next = ReadVs4(ReadFile(second));
  ASSERT_TRUE(full.has_value() && next.has_value());
  ASSERT_EQ(full->frames.size(), kVs4MaxFrames);
  EXPECT_EQ(frameNumber(full->frames.back()), kVs4MaxFrames - 1);
  std::vector<std::uint32_t> numbers;
  for (const Vs4Frame& f : next->frames) {
    numbers.push_back(frameNumber(f));
  }
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{18000, 18001, 18002, 18003, 18004}));
  EXPECT_EQ(next->header.byRecordKind, 3);
  EXPECT_EQ(next->header.dwFormatTag, kVs4FormatJpeg);
  EXPECT_TRUE(sch->ExitThread(10000));
}

// A record folder where no file can be created (missing here, a read-only mount by hand): the
// alarm recorder tells it once, naming the folder, however often the alarm comes back, and
// again after a record has opened in between; it never says the disk is full.
TEST_F(RecorderTest, AlarmRecorderTellsAFolderItCannotWriteOnce) {
  freeBytes = 0;  // statvfs of a missing folder finds nothing: not the reason told
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  const std::string missing = (dir / "missing").string();
  for (int i = 0; i < 3; ++i) {
    std::string path = missing;
    EXPECT_FALSE(alarm->OpenRecordFile(path, 4));
    EXPECT_FALSE(alarm->HasOpenFile());
  }
  const std::string told = RecordCreateFailedText(kAlarmCreateFailedText, missing + "/");
  EXPECT_EQ(told, "Create alarm record file is failed\n" + missing + "/");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(messages, std::vector<std::string>{told});
    // An error box, as the others that tell a failure.
    EXPECT_EQ(boxFlags, std::vector<std::uint32_t>{platform::MB_OK | platform::MB_ICONERROR});
  }
  // The folder can be written again: the next alarm records.
  std::filesystem::create_directories(missing);
  freeBytes = 1ull << 40;
  std::string path = missing;
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(0, 5);
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  Finished(*alarm);
  EXPECT_TRUE(std::filesystem::exists(alarm->LastFileName()));
  std::filesystem::remove_all(missing);
  path = missing;
  EXPECT_FALSE(alarm->OpenRecordFile(path, 4));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(messages, (std::vector<std::string>{told, told}));
  }
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// The schedule recorder meets a folder it cannot write when its window begins: told once over
// all its polls, and its thread stays, so the window is recorded once the folder is there.
TEST_F(RecorderTest, ScheduleRecorderTellsAFolderItCannotWriteOnceAndRecordsOnceItCan) {
  platform::testing::ManualClock clock;
  env.clock = &clock;
  env.nowSeconds = [] { return std::int64_t{150}; };
  const std::string missing = (dir / "later").string();
  auto sch = std::make_shared<CSchRecord>(env);
  std::array<ScheduleEntry, 10> entries{};
  entries[2] = {100, 200, true};
  sch->SetSchedule(entries, missing);
  SetRecordBufferReaders({nullptr, nullptr, sch});
  ASSERT_TRUE(sch->CreateThread(4));
  Store(0, 4);
  for (int poll = 0; poll < 3; ++poll) {
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(1000);
  }
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_FALSE(sch->HasOpenFile());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(messages, std::vector<std::string>{RecordCreateFailedText(
                            "Create schedule record file is failed", missing + "/")});
    EXPECT_EQ(boxFlags, std::vector<std::uint32_t>{platform::MB_OK | platform::MB_ICONERROR});
  }
  std::filesystem::create_directories(missing);
  clock.Advance(1000);
  ASSERT_TRUE(fakes::WaitUntil([&] { return sch->IsRecording(); }));
  Store(4, 8);
  ASSERT_TRUE(fakes::StopRecordAwaited(*sch));
  Finished(*sch);
  ExpectFrames(sch->LastFileName(), 3, 7);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(sch->ExitThread(10000));
}

TEST_F(RecorderTest, AStopThatTimesOutIsNotReportedAsSuccess) {
  // The recorder thread is held inside a pass (its disk check waits): nobody finishes the file
  // within the stop's time.
  std::atomic<bool> hold{false};
  std::atomic<bool> held{false};
  env.freeDiskBytes = [&hold, &held](const std::string&) {
    while (hold.load()) {
      held = true;
      std::this_thread::yield();
    }
    return std::uint64_t{1} << 40;
  };
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(4));
  Store(0, 4);
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  hold = true;
  std::thread stream([&] { Store(4, 5); });
  ASSERT_TRUE(fakes::WaitUntil([&] { return held.load(); }));
  EXPECT_FALSE(user->StopRecord());
  EXPECT_TRUE(user->HasOpenFile());
  std::string again = dir.string();
  EXPECT_FALSE(user->OpenRecordFile(again, 4));  // the old record is still stopping
  // The thread, once free, finishes it.
  hold = false;
  stream.join();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !user->HasOpenFile(); }));
  Finished(*user);
  ExpectFrames(user->LastFileName(), 3, 4);
  EXPECT_TRUE(user->ExitThread(10000));
}

// RECORD pressed and pressed again between two sessions (the streams rebuilt for a re-login,
// so no recorder thread runs): the second press finishes the file at once. The next session's
// thread has nothing left to continue or to stop, and a record started in it holds its frames.
TEST_F(RecorderTest, AStopBetweenSessionsFinishesTheFileAtOnce) {
  auto user = std::make_shared<CUserRecord>(env);
  SetRecordBufferReaders({nullptr, user, nullptr});
  ASSERT_TRUE(user->CreateThread(4));
  Store(0, 4);
  endOfStreams.Set();  // the session ends
  EXPECT_TRUE(user->ExitThread(10000));
  std::string path = dir.string();
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  EXPECT_TRUE(user->StopRecord());
  EXPECT_FALSE(user->HasOpenFile());
  Finished(*user);
  EXPECT_EQ(user->FilesFinished(), 1u);
  // It held no frame: no file is left.
  EXPECT_FALSE(std::filesystem::exists(user->LastFileName()));

  endOfStreams.Reset();  // the next session
  ASSERT_TRUE(user->CreateThread(4));
  EXPECT_FALSE(user->Interrupt());  // nothing goes on
  Store(4, 8);
  EXPECT_FALSE(user->HasOpenFile());
  EXPECT_EQ(user->FilesFinished(), 1u);
  ASSERT_TRUE(user->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->IsRecording(); }));
  Store(8, 14);
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  Finished(*user);
  ExpectFrames(user->LastFileName(), 3, 13);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_TRUE(user->ExitThread(10000));
}

// The streams end during an alarm record: the record is finished with its frames and entered,
// the thread ends, and a packet still carrying the alarm after that opens no file (no thread
// would ever finish it). The next session's thread records alarms again.
TEST_F(RecorderTest, AnAlarmAfterTheStreamsEndedOpensNoFile) {
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  Store(0, 10);
  std::string path = dir.string();
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(10, 15);
  endOfStreams.Set();
  ASSERT_TRUE(alarm->WaitForThreadEnd(10000));
  EXPECT_FALSE(alarm->HasOpenFile());
  Finished(*alarm);
  EXPECT_EQ(alarmFrames.load(), 12u);
  const std::string finished = alarm->LastFileName();
  ExpectFrames(finished, 3, 14);

  EXPECT_FALSE(alarm->OpenRecordFile(path, 4));
  EXPECT_FALSE(alarm->HasOpenFile());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

  endOfStreams.Reset();  // the next session
  ASSERT_TRUE(alarm->CreateThread(4));
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::WaitUntil([&] { return alarm->IsRecording(); }));
  Store(15, 20);
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  Finished(*alarm);
  EXPECT_NE(alarm->LastFileName(), finished);
  ExpectFrames(alarm->LastFileName(), 3, 19);
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// The session's teardown ends its alarm and schedule records (EndRecords): each is finished with
// its frames, and neither recorder opens a record again before the next session's thread, though
// the alarm goes on in the packets still arriving and the schedule's window lasts.
TEST_F(RecorderTest, RecordsEndedWithTheSessionOpenNoneBeforeTheNextSession) {
  platform::testing::ManualClock clock;
  env.clock = &clock;
  env.nowSeconds = [] { return std::int64_t{150}; };
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CRecorder>()> make;
    // What would open a record now: the alarm of the next packet, the schedule's next poll;
    // `opens` when the record is to open (else the poll is over once the thread waits again).
    std::function<void(CRecorder&, bool opens)> askForARecord;
  };
  const Case cases[] = {
      {"alarm",
       [this] {
         auto alarm = std::make_shared<CAlarmRecord>(env);
         SetRecordBufferReaders({alarm, nullptr, nullptr});
         return alarm;
       },
       [this](CRecorder& recorder, bool) {
         std::string path = dir.string();
         static_cast<CAlarmRecord&>(recorder).OpenRecordFile(path, 4);
       }},
      {"schedule",
       [this] {
         auto sch = std::make_shared<CSchRecord>(env);
         std::array<ScheduleEntry, 10> entries{};
         entries[0] = {100, 200, true};
         sch->SetSchedule(entries, dir.string());
         SetRecordBufferReaders({nullptr, nullptr, sch});
         return sch;
       },
       [&clock](CRecorder&, bool opens) {
         ASSERT_TRUE(clock.WaitForWaiters(1));
         clock.Advance(1000);
         if (!opens) {
           ASSERT_TRUE(clock.WaitForWaiters(1));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::shared_ptr<CRecorder> recorder = c.make();
    ASSERT_TRUE(recorder->CreateThread(4));
    Store(0, 10);
    c.askForARecord(*recorder, true);
    ASSERT_TRUE(fakes::WaitUntil([&] { return recorder->IsRecording(); }));
    Store(10, 15);
    ASSERT_TRUE(fakes::EndRecordsAwaited(*recorder));
    EXPECT_FALSE(recorder->HasOpenFile());
    Finished(*recorder);
    const std::string finished = recorder->LastFileName();
    ExpectFrames(finished, 3, 14);

    c.askForARecord(*recorder, false);
    EXPECT_FALSE(recorder->HasOpenFile());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    // The next session's thread records again.
    ASSERT_TRUE(recorder->ExitThread(10000));
    ASSERT_TRUE(recorder->CreateThread(4));
    c.askForARecord(*recorder, true);
    ASSERT_TRUE(fakes::WaitUntil([&] { return recorder->IsRecording(); }));
    Store(15, 20);
    ASSERT_TRUE(fakes::StopRecordAwaited(*recorder));
    EXPECT_NE(recorder->LastFileName(), finished);
    EXPECT_TRUE(recorder->ExitThread(10000));
    SetRecordBufferReaders({});
  }
}

// A user or schedule record that ends before its first frame (stopped at once, the streams
// ending, a disk too full for the first frame) is no recording: its file is removed.
TEST_F(RecorderTest, AUserOrScheduleRecordEndingWithNoFrameLeavesNoFile) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CRecorder>()> run;
    bool diskFullMessage = false;
  };
  const Case cases[] = {
      {"user record stopped at once",
       [this] {
         auto user = RecordingUser();
         EXPECT_TRUE(fakes::StopRecordAwaited(*user));
         return std::shared_ptr<CRecorder>(user);
       }},
      {"schedule window opening as the streams end",
       [this] {
         env.nowSeconds = [] { return std::int64_t{150}; };
         auto sch = std::make_shared<CSchRecord>(env);
         std::array<ScheduleEntry, 10> entries{};
         entries[0] = {100, 200, true};
         sch->SetSchedule(entries, dir.string());
         SetRecordBufferReaders({nullptr, nullptr, sch});
         EXPECT_TRUE(sch->CreateThread(4));
         EXPECT_TRUE(fakes::WaitUntil([&] { return sch->HasOpenFile(); }));
         endOfStreams.Set();
         EXPECT_TRUE(fakes::WaitUntil([&] { return sch->FilesFinished() == 1; }));
         return std::shared_ptr<CRecorder>(sch);
       }},
      {"user record on a disk too full for the first frame",
       [this] {
         auto user = RecordingUser();
         freeBytes = 50ull << 20;
         Store(0, 4);
         EXPECT_TRUE(fakes::WaitUntil([&] { return !user->HasOpenFile(); }));
         return std::shared_ptr<CRecorder>(user);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    endOfStreams.Reset();
    freeBytes = 1ull << 40;
    alarmFrames = 999;
    messages.clear();
    const std::shared_ptr<CRecorder> recorder = c.run();
    EXPECT_FALSE(recorder->HasOpenFile());
    Finished(*recorder);
    EXPECT_EQ(recorder->FilesFinished(), 1u);
    EXPECT_FALSE(recorder->LastFileName().empty());
    EXPECT_FALSE(std::filesystem::exists(recorder->LastFileName()));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(alarmFrames.load(), 999u);
    EXPECT_EQ(messages.size(), c.diskFullMessage ? 1u : 0u);
    EXPECT_TRUE(recorder->ExitThread(10000));
    SetRecordBufferReaders({});
  }
}

// Syncs that wait until the test lets them go (fakes/held_syncs.h). Made after the recorders of a
// test, so that it lets them go before the recorders finish what they were handed at their end.
using fakes::HeldSyncs;

// A disk whose sync does not answer holds up no frame and no stop: the pass that ends a record
// hands the file over to be finished and gives the ring back at once, and each file is finished
// once the disk answers. A stop by hand returns with its file handed over (the RECORD button is
// told), and the next record opens and records while the last one is still being finished.
TEST_F(RecorderTest, ASyncThatDoesNotAnswerHoldsUpNeitherAStopNorTheNextRecord) {
  std::atomic<int> told{0};
  env.onUserRecordClosed = [&told] { ++told; };
  auto user = UserRecorder();
  Store(0, 10);
  Begin(*user);
  Store(10, 15);
  HeldSyncs syncs;
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  EXPECT_FALSE(user->HasOpenFile());
  ASSERT_TRUE(fakes::WaitUntil([&] { return told.load() == 1 && syncs.Entered() == 1; }));
  const std::string first = user->LastFileName();
  Begin(*user);
  Store(15, 20);
  EXPECT_EQ(user->FilesFinished(), 0u);
  EXPECT_FALSE(user->WaitForFinishes(0));
  syncs.Release();
  End(*user);
  EXPECT_EQ(user->FilesFinished(), 2u);
  ExpectFrames(first, 3, 14);
  ExpectFrames(user->LastFileName(), 13, 19);
  EXPECT_TRUE(user->ExitThread(10000));
}

// At the frame limit, the pass that fills the file opens the next one and gives the ring back
// while the full file's sync waits: the next frames go into the next file.
TEST_F(RecorderTest, ASyncThatDoesNotAnswerHoldsUpNoFrameAtTheFrameLimit) {
  auto user = UserRecorder(0);
  Begin(*user, 0);
  const std::string first = user->LastFileName();
  HeldSyncs syncs;
  const std::array<std::uint8_t, 4> tiny{0, 0, 1, 0xD0};
  RecordFrame frame;
  frame.bytes = tiny;
  frame.kind = kKindJpeg;
  RecordContext context;
  context.videoFormat = 0;
  for (std::uint32_t i = 0; i < kVs4MaxFrames; ++i) {
    ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
  }
  // Waited for before the next frame is filed: a pass held by the sync would never give it back.
  ASSERT_TRUE(fakes::WaitUntil(
      [&] { return user->FreeSem().Count() == 1 && user->IsRecording() && syncs.Entered() == 1; }));
  EXPECT_NE(user->LastFileName(), first);
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(PutFrameToRecordBuffer(ring, frame, context, nullptr), 1);
  }
  ASSERT_TRUE(fakes::WaitUntil([&] { return user->FreeSem().Count() == 1; }));
  ASSERT_TRUE(fakes::StopRecordAwaited(*user));
  EXPECT_EQ(user->FilesFinished(), 0u);
  syncs.Release();
  Finished(*user);
  const auto full = ReadVs4(ReadFile(first));
  const auto next = ReadVs4(ReadFile(user->LastFileName()));
  ASSERT_TRUE(full.has_value() && next.has_value());
  EXPECT_EQ(full->frames.size(), kVs4MaxFrames);
  EXPECT_EQ(next->frames.size(), 5u);
  EXPECT_TRUE(user->ExitThread(10000));
}

// The end of an alarm is told at once (the next alarm may start), and the next alarm's record
// opens and records while the last one waits for its tail's sync, not entered yet and still
// looking cut short; both are entered, in their order, once the disk answers.
TEST_F(RecorderTest, ASyncThatDoesNotAnswerHoldsUpNeitherAnAlarmsEndNorTheNextAlarm) {
  auto alarm = AlarmRecorder();
  Store(0, 20);
  Begin(*alarm);
  Store(20, 25);
  HeldSyncs syncs;
  alarmFrames = 999;
  alarm->RequestStop();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !alarm->HasOpenFile(); }));
  EXPECT_EQ(alarmFrames.load(), 22u);
  ASSERT_TRUE(fakes::WaitUntil([&] { return syncs.Entered() == 1; }));
  const std::string first = alarm->LastFileName();
  Begin(*alarm);
  Store(25, 30);
  EXPECT_TRUE(ListedFiles().empty());
  EXPECT_FALSE(ReadVs4(ReadFile(first)).has_value());
  syncs.Release();
  End(*alarm);
  EXPECT_EQ(ListedFiles(), (std::vector<std::string>{first, alarm->LastFileName()}));
  ExpectFrames(first, 3, 24);
  ExpectFrames(alarm->LastFileName(), 3, 29);
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// The alarm list's rewrites fail while `failing` holds (as a full disk or a folder not writable
// fails them); counted in *rewrites.
void FailRewritesWhile(const std::atomic<bool>& failing, std::atomic<int>* rewrites = nullptr) {
  g_AlarmDatabase.SetRenameCall(
      [&failing, rewrites](const char* from, const char* to, unsigned flags) {
        if (rewrites != nullptr) {
          ++*rewrites;
        }
        if (failing.load()) {
          errno = EIO;
          return -1;
        }
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
      });
}

// An alarm record the alarm list cannot take stays cut short on the disk, its entry kept
// nowhere in memory: after a kill the next start enters and finishes it. A later alarm's end
// tries only the files still cut short, so an entry deleted on the alarm-log page meanwhile
// stays deleted.
TEST_F(RecorderTest, AnAlarmRecordTheListCannotTakeStaysCutShortForTheNextStart) {
  std::atomic<bool> failing{true};
  FailRewritesWhile(failing);
  auto alarm = AlarmRecorder();
  Store(0, 10);
  Begin(*alarm);
  Store(10, 15);
  End(*alarm);
  const std::string first = alarm->LastFileName();
  EXPECT_TRUE(ListedFiles().empty());
  EXPECT_EQ(alarm->UnenteredRecords(), std::vector<std::string>{first});
  const Vs4CutRecord cut = ClassifyCutRecord(ReadFile(first));
  ASSERT_TRUE(cut.IsCut()) << Vs4CutText(cut);
  EXPECT_EQ(cut.cut, Vs4Cut::kInFinish);
  EXPECT_EQ(cut.whole.index.size(), 12u);

  // The process is killed now; the next start, another process, sees only the disk.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    g_AlarmDatabase.SetRenameCall({});
    const auto found = FinishUnfinishedRecords(dir.string(), program.string(), {"10.1.2.3", 3});
    ::_exit(found.size() == 1 && found[0].result == UnfinishedResult::kFinished ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{first});
  ExpectFrames(first, 3, 14);

  // Its entry is deleted on the alarm-log page; the next alarm's end, with this process still
  // taking the first file for one not entered, enters its own record only.
  failing = false;
  g_AlarmDatabase.SetProgramDir(program.string());
  ASSERT_TRUE(g_AlarmDatabase.LoadListForPage().has_value());
  g_AlarmDatabase.m_List.clear();
  g_AlarmDatabase.m_bListChanged = 1;
  ASSERT_TRUE(g_AlarmDatabase.ReadAll());
  ASSERT_TRUE(ListedFiles().empty());
  Begin(*alarm);
  Store(15, 20);
  End(*alarm);
  EXPECT_EQ(ListedFiles(), std::vector<std::string>{alarm->LastFileName()});
  EXPECT_TRUE(alarm->UnenteredRecords().empty());
  ExpectFrames(alarm->LastFileName(), 3, 19);
  EXPECT_TRUE(alarm->ExitThread(10000));
}

// Alarm records the alarm list could not take are entered, with the record of the next alarm's
// end, in that end's one rewrite; what is still left at the program's end gets one more try
// there, which tells how many it could not enter.
TEST_F(RecorderTest, AlarmRecordsNotEnteredAreTriedAtTheNextAlarmsEndAndAtTheProgramsEnd) {
  std::atomic<bool> failing{true};
  std::atomic<int> rewrites{0};
  FailRewritesWhile(failing, &rewrites);
  auto alarm = AlarmRecorder();
  Store(0, 10);
  std::vector<std::string> files;
  const auto recordAlarm = [&](std::uint32_t from, std::uint32_t to) {
    Begin(*alarm);
    Store(from, to);
    End(*alarm);
    files.push_back(alarm->LastFileName());
  };
  recordAlarm(10, 12);
  recordAlarm(12, 14);
  EXPECT_EQ(alarm->UnenteredRecords(), files);
  EXPECT_EQ(rewrites.load(), 2);

  failing = false;
  recordAlarm(14, 16);
  EXPECT_EQ(rewrites.load(), 3);  // all three in one rewrite, the oldest first
  EXPECT_EQ(ListedFiles(), files);
  EXPECT_TRUE(alarm->UnenteredRecords().empty());
  for (const std::string& file : files) {
    EXPECT_TRUE(ReadVs4(ReadFile(file)).has_value()) << file;
  }

  // The program's end: one more try, of what is left.
  failing = true;
  recordAlarm(16, 18);
  EXPECT_EQ(alarm->EnterUnenteredRecords(), 1u);
  failing = false;
  rewrites = 0;
  EXPECT_EQ(alarm->EnterUnenteredRecords(), 0u);
  EXPECT_EQ(rewrites.load(), 1);
  EXPECT_EQ(ListedFiles(), files);
  EXPECT_TRUE(ReadVs4(ReadFile(files.back())).has_value());
  rewrites = 0;
  EXPECT_EQ(alarm->EnterUnenteredRecords(), 0u);  // nothing left: no rewrite
  EXPECT_EQ(rewrites.load(), 0);
  EXPECT_TRUE(alarm->ExitThread(10000));
}

TEST_F(RecorderTest, StopWithoutAFileIsImmediateAndFormatsOtherThanZeroOrFourHaveNoThread) {
  CUserRecord user(env);
  EXPECT_TRUE(user.StopRecord());
  EXPECT_FALSE(user.Interrupt());
  EXPECT_FALSE(user.CreateThread(2));
}

}  // namespace
