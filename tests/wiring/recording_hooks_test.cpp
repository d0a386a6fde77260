// The recorders, the pre-record ring and the alarm sound as start-up, a re-login rebuild and
// shut-down drive them: frames filed in the ring reach the recorder threads, a user record
// survives the rebuild and is finished at shut-down, an alarm edge of the packet header starts
// and stops the alarm recorder and enters the record in the alarm database; a recorder thread
// still finishing its record at shut-down keeps the pre-record ring and the data block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/alarm_sound.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "fakes/record_stop.h"
#include "fakes/stream_packets.h"
#include "fakes/thread_hold.h"
#include "fakes/wait_until.h"
#include "lifecycle/lifecycle_fixture.h"
#include "media/alarm_db/alarm_database.h"
#include "media/audio/alarm_wav.h"
#include "media/frame_header.h"
#include "media/record/record_sink.h"
#include "media/record/recorder.h"
#include "media/record/vs4_format.h"
#include "media/record/vs4_writer.h"
#include "media/record_buffer.h"
#include "media/recording_hooks.h"
#include "platform/testing/capture_audio_out.h"
#include "recording/wav_builder.h"

namespace wiring_test {
namespace {

using lifecycle_test::HeadlessLoginWindow;
using lifecycle_test::HeadlessMainWindow;
using lifecycle_test::LifecycleTest;

// Bounded wait on a condition another thread makes true.
using fakes::WaitUntil;

// Files one MPEG-4 frame in the data block's ring as the compose thread does.
// A video frame of the stream (a VOP of its kind, as the finish of an alarm record reads the
// frames back by) whose other bytes are fill.
void StoreFrame(std::uint32_t kind, std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(64, fill);
  const std::uint8_t vopType = kind == kKindMpeg4I ? 0x00 : 0x40;
  const std::array<std::uint8_t, 13> head{0, 0, 1, 0xE0, 0, 0, 0, 0, 0, 0, 1, 0xB6, vopType};
  std::copy(head.begin(), head.end(), bytes.begin());
  RecordFrame frame;
  frame.bytes = bytes;
  frame.kind = kind;
  frame.pts = fill * 3600u;
  RecordContext context;
  context.videoFormat = 4;
  context.frameWidth = 704;
  context.frameHeight = 576;
  context.now = SystemTime{2026, 12, 0, 9, 23, 30, 15, 0};
  ASSERT_EQ(PutFrameToRecordBuffer(g_lpApp->m_SystemBuffer, frame, context, nullptr), 1);
}

// A packet header with status word A (an alarm) or without status words (no alarm).
std::vector<std::uint8_t> HeaderPacket(bool alarm) {
  if (alarm) {
    return {1, 0, 10, 0, 0, 0, static_cast<std::uint8_t>(kFlagStatusA), 0, 1, 0};
  }
  return {1, 0, 8, 0, 0, 0, 0, 0};
}

// Parses a packet header as the receiver does: the header, then its alarm edges acted on.
int ParseAsReceiver(CFrameHeader& header, const std::vector<std::uint8_t>& packet) {
  AlarmEdges edges;
  const int result = header.Parse(packet, &edges);
  ActOnAlarmEdges(edges);
  return result;
}

std::optional<Vs4File> ReadRecord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return ReadVs4(bytes);
}

// The fill of each frame (its last byte).
std::vector<std::uint8_t> FillsOf(const Vs4File& file) {
  std::vector<std::uint8_t> fills;
  for (const Vs4Frame& frame : file.frames) {
    fills.push_back(frame.bytes.empty() ? 0 : frame.bytes.back());
  }
  return fills;
}

class RecordingHooksTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    app::SetMediaHooks(WithRecorders(app::StandInMediaHooks()));
    m_login = std::make_shared<HeadlessLoginWindow>(
        std::vector<HeadlessLoginWindow::Round>{{platform::IDOK, 0}});
    app::SetLoginWindow(m_login);
    app::SetMainWindow(m_main);
  }

  void TearDown() override {
    LifecycleTest::TearDown();
    SetFrameHeaderAlarmHooks(DefaultFrameHeaderAlarmHooks());
  }

  // The terminate and init threads take the login resources down and build them again, as
  // they do around a re-login.
  static void RebuildLoginResources() {
    const EventHandle terminateDone = app::LoadHandle(g_lpApp->m_hTerminateDoneEvent);
    const EventHandle initDone = app::LoadHandle(g_lpApp->m_hInitDoneEvent);
    ASSERT_TRUE(terminateDone && initDone);
    app::SignalEvent(g_lpApp->h_Process_Notify_TerminateEvent);
    ASSERT_TRUE(terminateDone->Wait(20000));
    app::SignalEvent(g_lpApp->Process_Notify_InitEvent);
    ASSERT_TRUE(initDone->Wait(20000));
  }

  static std::string RecordFolder() {
    const std::lock_guard lock(g_lpApp->m_SettingINI.m_TextLock);
    return g_lpApp->m_SettingINI.m_strRecordPath;
  }

  std::shared_ptr<HeadlessLoginWindow> m_login;
  std::shared_ptr<HeadlessMainWindow> m_main = std::make_shared<HeadlessMainWindow>();
};

TEST_F(RecordingHooksTest, UserRecordRunsAcrossAReLoginAndTheTeardownRunsTwice) {
  std::string recordFile;
  m_main->scenario = [&] {
    CAppData& app = *g_lpApp;
    // The ring hands frames to the data block's three recorders, in order.
    const RecordBufferReaders readers = GetRecordBufferReaders();
    EXPECT_EQ(readers[0].get(), static_cast<IRecordBufferReader*>(&app.m_AlarmRecord));
    EXPECT_EQ(readers[1].get(), static_cast<IRecordBufferReader*>(&app.m_UserRecord));
    EXPECT_EQ(readers[2].get(), static_cast<IRecordBufferReader*>(&app.m_SchRecord));
    ASSERT_TRUE(app.m_SystemBuffer.IsAllocated());

    std::string path = RecordFolder();
    ASSERT_TRUE(app.m_UserRecord.OpenRecordFile(path, 4));
    ASSERT_TRUE(WaitUntil([&] { return app.m_UserRecord.IsRecording(); }));
    recordFile = app.m_UserRecord.LastFileName();
    StoreFrame(kKindMpeg4I, 1);
    StoreFrame(kKindMpeg4P, 2);
    // An alarm record runs alongside.
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    ASSERT_TRUE(WaitUntil([&] { return app.m_AlarmRecord.IsRecording(); }));
    StoreFrame(kKindMpeg4P, 3);

    RebuildLoginResources();
    // The rebuild ended the alarm record (finished off the session's threads) and left the user
    // record open, to go on in the new session.
    ASSERT_TRUE(app.m_AlarmRecord.WaitForFinishes(20000));
    EXPECT_EQ(app.m_AlarmRecord.FilesFinished(), 1u);
    EXPECT_FALSE(app.m_AlarmRecord.HasOpenFile());
    EXPECT_EQ(app.m_VideoFrameHeader.m_bAlarmRecordStarted.load(), 0u);
    EXPECT_TRUE(app.m_UserRecord.HasOpenFile());
    EXPECT_TRUE(app::MediaHooks().userRecordGoesOn());
    ASSERT_TRUE(WaitUntil([&] { return app.m_UserRecord.IsRecording(); }));
    EXPECT_NE(GetRecordBufferReaders()[1], nullptr);
    StoreFrame(kKindMpeg4P, 4);
    StoreFrame(kKindMpeg4P, 5);
    // The recorder's thread hands the record over to be finished: within the stop's wait, or a
    // moment later on a busy machine; then its finish is awaited.
    ASSERT_TRUE(fakes::StopRecordAwaited(app.m_UserRecord));
    ASSERT_TRUE(app.m_UserRecord.WaitForFinishes(20000));
    EXPECT_EQ(app.m_UserRecord.FilesFinished(), 1u);
  };

  EXPECT_EQ(theApp.InitInstance(), 0);
  EXPECT_EQ(m_main->runs, 1);
  // The main window took the login resources down; shut-down runs them again.
  EXPECT_EQ(theApp.ExitLoginResource(), 1);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_FALSE(g_lpApp);
  for (const auto& reader : GetRecordBufferReaders()) {
    EXPECT_EQ(reader, nullptr);
  }

  ASSERT_FALSE(recordFile.empty());
  const auto file = ReadRecord(recordFile);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(FillsOf(*file), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(file->header.byRecordKind, static_cast<std::uint8_t>(RecordKind::kUser));
}

TEST_F(RecordingHooksTest, UserRecordStillOpenAtShutDownIsFinished) {
  std::string recordFile;
  m_main->scenario = [&] {
    CAppData& app = *g_lpApp;
    std::string path = RecordFolder();
    ASSERT_TRUE(app.m_UserRecord.OpenRecordFile(path, 4));
    ASSERT_TRUE(WaitUntil([&] { return app.m_UserRecord.IsRecording(); }));
    recordFile = app.m_UserRecord.LastFileName();
    StoreFrame(kKindMpeg4I, 7);
    StoreFrame(kKindMpeg4P, 8);
  };
  EXPECT_EQ(theApp.InitInstance(), 0);
  EXPECT_EQ(theApp.ExitInstance(), 0);

  ASSERT_FALSE(recordFile.empty());
  const auto file = ReadRecord(recordFile);
  ASSERT_TRUE(file.has_value()) << "the record file was left unfinished";
  EXPECT_EQ(FillsOf(*file), (std::vector<std::uint8_t>{7, 8}));
}

TEST_F(RecordingHooksTest, AlarmEdgeOfThePacketHeaderRecordsAndEntersTheDatabase) {
  std::string recordFile;
  std::uint32_t finished = 0;
  m_main->scenario = [&] {
    CAppData& app = *g_lpApp;
    StoreFrame(kKindMpeg4I, 1);  // pre-recorded: the ring's first key frame
    StoreFrame(kKindMpeg4P, 2);

    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    EXPECT_EQ(app.m_VideoFrameHeader.m_bAlarmRecordStarted.load(), 1u);
    ASSERT_TRUE(app.m_AlarmRecord.HasOpenFile());
    ASSERT_TRUE(WaitUntil([&] { return app.m_AlarmRecord.IsRecording(); }));
    recordFile = app.m_AlarmRecord.LastFileName();
    StoreFrame(kKindMpeg4P, 3);
    StoreFrame(kKindMpeg4P, 4);
    // The same alarm in the next packet starts nothing new.
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    EXPECT_EQ(app.m_AlarmRecord.LastFileName(), recordFile);

    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(false)), 1);
    ASSERT_TRUE(WaitUntil([&] { return app.m_AlarmRecord.FilesFinished() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return !app.m_AlarmRecord.HasOpenFile(); }));
    finished = app.m_AlarmRecord.FilesFinished();
    EXPECT_EQ(app.m_VideoFrameHeader.m_bAlarmRecordStarted.load(), 0u);
    EXPECT_EQ(app.m_AudioFrameHeader.m_bAlarmRecordStarted.load(), 0u);
  };
  EXPECT_EQ(theApp.InitInstance(), 0);
  EXPECT_EQ(finished, 1u);
  ASSERT_FALSE(recordFile.empty());

  const auto file = ReadRecord(recordFile);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(FillsOf(*file), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(file->header.byRecordKind, static_cast<std::uint8_t>(RecordKind::kAlarm));

  const auto records = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  const AlarmDataRecord& entry = records->front();
  EXPECT_EQ(entry.FileName(), recordFile);
  EXPECT_EQ(entry.dwFrames, 4u);
  EXPECT_EQ(entry.Server(), g_lpApp->m_SettingINI.m_strServerAddress);
  EXPECT_EQ(entry.StartTime, file->header.FirstFrameTime);
  EXPECT_EQ(entry.StartTime.wYear, 2026);
}

// Once the program's end has begun (here by a TERM the window has not seen yet), an alarm edge
// of the packet header opens no record, nor does RECORD: the end would finish such a record at
// once, with nothing or next to nothing in it.
TEST_F(RecordingHooksTest, OnceTheEndHasBegunNoRecordOpens) {
  m_main->scenario = [&] {
    CAppData& app = *g_lpApp;
    StoreFrame(kKindMpeg4I, 1);
    const lifecycle_test::TermArrived term;
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    EXPECT_FALSE(app.m_AlarmRecord.HasOpenFile());
    std::string path = RecordFolder();
    EXPECT_FALSE(app.m_UserRecord.OpenRecordFile(path, 4));
    EXPECT_FALSE(app.m_UserRecord.HasOpenFile());
  };
  EXPECT_EQ(theApp.InitInstance(), 0);
  EXPECT_EQ(m_main->runs, 1);
  const std::filesystem::path folder = m_folder.Path() / "Desktop";
  EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
  const auto records = g_AlarmDatabase.LoadList();
  EXPECT_TRUE(!records.has_value() || records->empty());
}

// An alarm that ends before any frame reached the ring still happened: its record keeps the
// 80-byte file of frame count 0 and is entered in the alarm database with no frame; the headers
// can start the next alarm record, which is entered as usual.
TEST_F(RecordingHooksTest, AlarmRecordOfNoFrameKeepsItsFileAndIsEntered) {
  std::string emptyFile;
  std::string recordFile;
  m_main->scenario = [&] {
    CAppData& app = *g_lpApp;
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    ASSERT_TRUE(app.m_AlarmRecord.HasOpenFile());
    ASSERT_TRUE(WaitUntil([&] { return app.m_AlarmRecord.IsRecording(); }));
    emptyFile = app.m_AlarmRecord.LastFileName();
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(false)), 1);
    ASSERT_TRUE(WaitUntil([&] { return !app.m_AlarmRecord.HasOpenFile(); }));
    ASSERT_TRUE(app.m_AlarmRecord.WaitForFinishes(20000));
    EXPECT_EQ(app.m_AlarmRecord.FilesFinished(), 1u);
    EXPECT_EQ(app.m_VideoFrameHeader.m_bAlarmRecordStarted.load(), 0u);
    EXPECT_EQ(app.m_AudioFrameHeader.m_bAlarmRecordStarted.load(), 0u);

    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(true)), 1);
    ASSERT_TRUE(app.m_AlarmRecord.HasOpenFile());
    ASSERT_TRUE(WaitUntil([&] { return app.m_AlarmRecord.IsRecording(); }));
    recordFile = app.m_AlarmRecord.LastFileName();
    StoreFrame(kKindMpeg4I, 5);
    StoreFrame(kKindMpeg4P, 6);
    ASSERT_EQ(ParseAsReceiver(app.m_VideoFrameHeader, HeaderPacket(false)), 1);
    ASSERT_TRUE(WaitUntil([&] { return !app.m_AlarmRecord.HasOpenFile(); }));
    ASSERT_TRUE(app.m_AlarmRecord.WaitForFinishes(20000));
    EXPECT_EQ(app.m_AlarmRecord.FilesFinished(), 2u);
  };
  EXPECT_EQ(theApp.InitInstance(), 0);
  ASSERT_FALSE(recordFile.empty());
  const auto file = ReadRecord(recordFile);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(FillsOf(*file), (std::vector<std::uint8_t>{5, 6}));
  ASSERT_NE(emptyFile, recordFile);
  EXPECT_EQ(std::filesystem::file_size(emptyFile), 80u);
  const auto empty = ReadRecord(emptyFile);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->header.dwFrameCount, 0u);
  EXPECT_EQ(empty->header.byRecordKind, static_cast<std::uint8_t>(RecordKind::kAlarm));

  const auto records = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ(records->at(0).FileName(), emptyFile);
  EXPECT_EQ(records->at(0).dwFrames, 0u);
  EXPECT_EQ(records->at(0).StartTime, empty->header.FirstFrameTime);
  EXPECT_NE(records->at(0).StartTime.wYear, 0);  // when the alarm began
  EXPECT_EQ(records->at(1).FileName(), recordFile);
  EXPECT_EQ(records->at(1).dwFrames, 2u);
}

// A record the program left unfinished when it ended abnormally (here: the header and three
// frames of an alarm record, with the fourth cut short) is finished at the next start, before
// the login, and the alarm record enters the alarm list.
TEST_F(RecordingHooksTest, ARecordLeftUnfinishedIsFinishedAtTheNextStart) {
  const std::filesystem::path records = m_folder.Path() / "Desktop";
  std::filesystem::create_directories(records);
  const std::filesystem::path cut = records / "ALARM_MP4_261209T232000_ab12.vs4";
  {
    CVs4Writer writer;
    writer.Start(CreateRecordFile(cut.string()));
    Vs4FileHeader header;
    header.dwStartSecond = header.dwEndSecond = 700;
    header.byResolution = 3;
    header.byRecordKind = static_cast<std::uint8_t>(RecordKind::kAlarm);
    header.FirstFrameTime = SystemTime{2026, 12, 0, 9, 23, 20, 0, 0};
    header.dwFormatTag = kVs4FormatMpeg4;
    ASSERT_EQ(writer.WriteHeader(header), Vs4Status::kOk);
    for (std::uint32_t i = 0; i < 4; ++i) {
      const std::vector<std::uint8_t> vop = {0,
                                             0,
                                             1,
                                             0xB6,
                                             static_cast<std::uint8_t>(i == 0 ? 0x00 : 0x40),
                                             0x11,
                                             0x22,
                                             static_cast<std::uint8_t>(i)};
      const std::vector<std::uint8_t> frame =
          fakes::BuildFrame(fakes::kStreamIdMpeg4, 90000 + i * 3600, vop, 32, false);
      Vs4FrameDescriptor d;
      d.dwInterval = 40;
      d.dwFormatTag = kVs4FormatMpeg4;
      d.byResolution = 3;
      d.StoreTime = header.FirstFrameTime;
      ASSERT_EQ(writer.WriteFrame(d, frame, i == 0 ? 1 : 2, i == 0), Vs4Status::kOk);
    }
  }  // the program ends here, without finishing the file
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 3);
  EXPECT_FALSE(ReadRecord(cut.string()).has_value());

  bool finishedBeforeLogin = false;
  m_main->scenario = [&] {
    const auto file = ReadRecord(cut.string());
    finishedBeforeLogin = file.has_value() && file->frames.size() == 3;
  };
  EXPECT_EQ(theApp.InitInstance(), 0);
  EXPECT_TRUE(finishedBeforeLogin);
  const auto file = ReadRecord(cut.string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header.dwFrameCount, 3u);
  EXPECT_EQ(file->index[0].dwKind, 1u);
  EXPECT_EQ(file->index[2].dwKind, 2u);
  EXPECT_EQ(m_log->Count(cut.string() + " finished (3 frames"), 1u);

  const auto list = g_AlarmDatabase.LoadList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().FileName(), cut.string());
  EXPECT_EQ(list->front().dwFrames, 3u);
}

// Where the user recorder's thread is held while it finishes its record (as a slow disk holds it
// in the index write of a large record), at the point where it tells the main window that the
// record closed.
enum class HeldWhere {
  // Stopped just before the window closed: the session's end gives the thread up.
  kClosedAtTheSessionsEnd,
  // Left open for a re-login: shut-down finishes it on a thread of its own, and gives that up.
  kFinishedByShutDown,
};

class HeldRecorderShutDownTest : public RecordingHooksTest,
                                 public ::testing::WithParamInterface<HeldWhere> {};

// A recorder thread given up still uses the pre-record ring and its recorder in the data block:
// shut-down leaves them to the end of the process instead of freeing them under it. Once the
// thread has ended, a second shut-down frees what the first left.
TEST_P(HeldRecorderShutDownTest, TheRingAndTheBlockStayWhileTheThreadStillRuns) {
  auto hold = std::make_shared<fakes::ThreadHold>();
  auto sink = std::make_shared<platform::testing::RecordingMainWindowSink>();
  sink->SetRefreshRecordButtonHook([hold] { hold->At(); });
  BuildDataBlock();
  g_lpApp->m_wStreamMpeg4Width = 352;
  g_lpApp->m_wStreamMpeg4Height = 288;
  ASSERT_EQ(theApp.InitProcessResource(), 1);
  ASSERT_EQ(theApp.InitLoginResource(), 1);
  app::SetMainWindowSink(sink);
  CAppData* const data = g_lpApp.get();
  CMpeg4DecoderContext* const decoder = data->m_pDecoderContext;
  CUserRecord& user = data->m_UserRecord;
  std::string path = RecordFolder();
  ASSERT_TRUE(user.OpenRecordFile(path, 4));
  ASSERT_TRUE(WaitUntil([&] { return user.IsRecording(); }));
  const std::string recordFile = user.LastFileName();
  StoreFrame(kKindMpeg4I, 1);
  StoreFrame(kKindMpeg4P, 2);
  hold->Arm();
  if (GetParam() == HeldWhere::kClosedAtTheSessionsEnd) {
    // Its thread finishes the record, then is held as it tells the close.
    ASSERT_TRUE(fakes::StopRecordAwaited(user));
    ASSERT_TRUE(hold->WaitHeld());
  }

  EXPECT_EQ(theApp.ExitInstance(), 0);
  const bool held = hold->WaitHeld();
  // Read before the thread goes on: once it does, the old code's freed block would be read.
  const bool kept = m_log->Count("a stopped thread still runs; memory kept") == 1;
  const bool ringKept = kept && data->m_SystemBuffer.IsAllocated();
  hold->Release();
  EXPECT_TRUE(held);
  ASSERT_TRUE(kept) << "the data block was freed under a recorder thread that still runs";
  EXPECT_FALSE(g_lpApp);
  EXPECT_TRUE(ringKept);

  ASSERT_TRUE(user.ExitThread(20000));
  g_lpApp.reset(data);
  EXPECT_EQ(theApp.ExitInstance(), 0);
  EXPECT_FALSE(g_lpApp);
  EXPECT_EQ(m_log->Count("a stopped thread still runs; memory kept"), 1u);
  std::unique_ptr<CMpeg4DecoderContext>{decoder}.reset();

  const auto file = ReadRecord(recordFile);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(FillsOf(*file), (std::vector<std::uint8_t>{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Roads, HeldRecorderShutDownTest,
                         ::testing::Values(HeldWhere::kClosedAtTheSessionsEnd,
                                           HeldWhere::kFinishedByShutDown),
                         [](const ::testing::TestParamInfo<HeldWhere>& info) {
                           return info.param == HeldWhere::kClosedAtTheSessionsEnd
                                      ? "ClosedAtTheSessionsEnd"
                                      : "FinishedByShutDown";
                         });

class AlarmSoundHooksTest : public LifecycleTest {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    BuildDataBlock();
    m_hooks = WithRecorders(app::StandInMediaHooks());
  }

  static void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }

  app::MediaEngineHooks m_hooks;
};

TEST_F(AlarmSoundHooksTest, LoadsTheFileOrTheProgramFoldersSound) {
  const auto own = m_folder.Path() / "own.wav";
  WriteFile(own, wavtest::SimpleWav(wavtest::Samples(20000)));
  const auto missing = (m_folder.Path() / "missing.wav").string();

  EXPECT_TRUE(m_hooks.loadAlarmSound(own.string()));
  ASSERT_NE(g_lpApp->m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(g_lpApp->m_AlarmWav.Block()->wave.samples.size(), 20000u);

  EXPECT_FALSE(m_hooks.loadAlarmSound(missing));  // and no alarm.wav in the program folder

  WriteFile(m_folder.Path() / "alarm.wav", wavtest::SimpleWav(wavtest::Samples(8000)));
  EXPECT_TRUE(m_hooks.loadAlarmSound(missing));
  ASSERT_NE(g_lpApp->m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(g_lpApp->m_AlarmWav.Block()->wave.samples.size(), 8000u);

  auto done = std::make_shared<platform::Event>(platform::ResetMode::Auto, false);
  m_hooks.setAlarmSoundEvent(done);
  EXPECT_EQ(AlarmSoundDoneEvent(), done);
}

TEST_F(AlarmSoundHooksTest, SoundThreadStillPlayingEndsBeforeTheSoundIsReplaced) {
  const auto own = m_folder.Path() / "own.wav";
  WriteFile(own, wavtest::SimpleWav(wavtest::Samples(16000)));
  CAppData& app = *g_lpApp;
  app::StoreHandle(app.m_hAlarmWavStopEvent,
                   std::make_shared<platform::Event>(platform::ResetMode::Auto, false));
  const EventHandle stopEvent = app::LoadHandle(app.m_hAlarmWavStopEvent);
  // A sound thread that ends on its stop event only, as the real one does.
  ASSERT_TRUE(app::StartEngineThread(app.h_PlayAudioWavThread, app.h_PlayAudioWavThreadId,
                                     "PlayAudioWav", [stopEvent](platform::StopToken) {
                                       stopEvent->Wait();
                                       return 0u;
                                     }));
  EXPECT_TRUE(m_hooks.loadAlarmSound(own.string()));
  EXPECT_FALSE(app::EngineThreadRunning(app.h_PlayAudioWavThread));
  ASSERT_NE(app.m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(app.m_AlarmWav.Block()->wave.samples.size(), 16000u);
}

// The alarm's start on the window's thread and the kernel thread's reload (mailbox code 4) both
// load the one sound of the data block and replace its thread and events. Run side by side (the
// race checker watches this test too), each load and change is whole: every start plays, and
// once both are done no sound thread is left running.
TEST_F(AlarmSoundHooksTest, TheAlarmsStartAndTheKernelsReloadLoadTheSoundOneAtATime) {
  platform::SetAudioOutFactory(
      [] { return std::make_unique<platform::testing::CaptureAudioOut>(); });
  const auto own = m_folder.Path() / "own.wav";
  WriteFile(own, wavtest::SimpleWav(wavtest::Samples(16000)));
  CAppData& app = *g_lpApp;
  {
    const std::lock_guard lock(app.m_SettingINI.m_TextLock);
    app.m_SettingINI.m_strAlarmWavPath = own.string();
  }
  app::SetMediaHooks(m_hooks);
  ASSERT_EQ(theApp.InitProcessResource(), 1);  // the kernel thread and its mailbox

  constexpr int kRounds = 20;
  app::AlarmSound sound;
  std::atomic<int> played{0};
  std::thread window([&] {
    for (int i = 0; i < kRounds; ++i) {
      played += sound.Start() ? 1 : 0;
    }
    sound.Stop();
  });
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_TRUE(PostKernelMessage(kKernelReloadAlarmSound, 20000));
  }
  window.join();
  // The mailbox serves in order: once a later code is answered, every reload is done.
  ASSERT_TRUE(PostKernelMessage(kKernelModifyMainDialogSize, 20000));
  ASSERT_TRUE(WaitUntil(
      [&] { return app::LoadHandle(app.h_FeedBackMessageTriggerSemaphore)->Count() == 1; }));
  EXPECT_EQ(played.load(), kRounds);
  EXPECT_FALSE(app::EngineThreadRunning(app.h_PlayAudioWavThread));
  ASSERT_NE(app.m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(app.m_AlarmWav.Block()->wave.samples.size(), 16000u);
  EXPECT_EQ(app::AbandonedThreadCount(), 0u);
  theApp.ExitProcessResource();
  platform::SetAudioOutFactory({});
}

// A sound device that keeps what it is given in a capture device of the test and can hold the
// thread that resets it, as a sound driver that does not answer would.
class HoldingAudioOut final : public platform::IAudioOut {
 public:
  HoldingAudioOut(std::shared_ptr<platform::testing::CaptureAudioOut> target,
                  std::shared_ptr<fakes::ThreadHold> hold)
      : m_target(std::move(target)), m_hold(std::move(hold)) {}
  platform::AudioResult Open(const platform::PcmFormat& f, DoneCallback cb) override {
    return m_target->Open(f, std::move(cb));
  }
  platform::AudioResult Prepare(platform::AudioBlock& b) override { return m_target->Prepare(b); }
  platform::AudioResult Unprepare(platform::AudioBlock& b) override {
    return m_target->Unprepare(b);
  }
  platform::AudioResult Write(platform::AudioBlock& b) override { return m_target->Write(b); }
  platform::AudioResult Reset() override {
    m_hold->At();
    return m_target->Reset();
  }
  platform::AudioResult Close() override { return m_target->Close(); }
  bool IsOpen() const override { return m_target->IsOpen(); }

 private:
  std::shared_ptr<platform::testing::CaptureAudioOut> m_target;
  std::shared_ptr<fakes::ThreadHold> m_hold;
};

// The alarm sound played by the main window's alarm sound and reloaded by the kernel, with a
// sound thread held in its device's reset after its stop, so that it is given up.
class HeldSoundThreadTest : public AlarmSoundHooksTest {
 protected:
  void SetUp() override {
    AlarmSoundHooksTest::SetUp();
    WriteFile(m_oldSound, wavtest::SimpleWav(wavtest::Samples(16000)));
    std::vector<std::uint8_t> newSamples(24000, 0x5A);
    WriteFile(m_newSound, wavtest::SimpleWav(newSamples));
    platform::SetAudioOutFactory([devices = m_devices, hold = m_hold] {
      auto device = std::make_shared<platform::testing::CaptureAudioOut>();
      devices->Add(device);
      return std::make_unique<HoldingAudioOut>(device, hold);
    });
    UseSound(m_oldSound);
  }

  void TearDown() override {
    m_hold->Release();
    EXPECT_TRUE(app::WaitForAbandonedThreads(20000));
    platform::SetAudioOutFactory({});
    AlarmSoundHooksTest::TearDown();
  }

  static void UseSound(const std::filesystem::path& path) {
    const std::lock_guard lock(g_lpApp->m_SettingINI.m_TextLock);
    g_lpApp->m_SettingINI.m_strAlarmWavPath = path.string();
  }

  // Plays the old sound and gives its thread up: the alarm ends and the thread, held in its
  // device's reset, does not end in its time.
  void PlayAndGiveUp() {
    ASSERT_TRUE(m_sound.Start());
    ASSERT_TRUE(WaitUntil([&] { return m_devices->Written(0) >= kAlarmWavBufferCount; }));
    m_hold->Arm();
    m_sound.Stop();
    ASSERT_TRUE(m_hold->WaitHeld());
    ASSERT_GE(app::AbandonedThreadCount(), 1u);
  }

  // Lets the held thread go on and waits until it has ended.
  void ReleaseTheOldThread() {
    m_hold->Release();
    ASSERT_TRUE(app::WaitForAbandonedThreads(20000));
  }

  // The capture devices the sound threads opened, in order.
  class Devices {
   public:
    void Add(std::shared_ptr<platform::testing::CaptureAudioOut> device) {
      const std::lock_guard lock(m_lock);
      m_devices.push_back(std::move(device));
    }
    std::shared_ptr<platform::testing::CaptureAudioOut> At(std::size_t i) {
      const std::lock_guard lock(m_lock);
      return i < m_devices.size() ? m_devices[i] : nullptr;
    }
    // Blocks written to device i (0 before it exists).
    std::size_t Written(std::size_t i) {
      const auto device = At(i);
      return device ? device->Blocks().size() : 0;
    }

   private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<platform::testing::CaptureAudioOut>> m_devices;
  };

  const std::filesystem::path m_oldSound = m_folder.Path() / "old.wav";
  const std::filesystem::path m_newSound = m_folder.Path() / "new.wav";
  std::shared_ptr<Devices> m_devices = std::make_shared<Devices>();
  std::shared_ptr<fakes::ThreadHold> m_hold = std::make_shared<fakes::ThreadHold>();
  app::AlarmSound m_sound;
};

// The kernel's reload after a settings change finds no thread to stop (the main window gave it
// up): the new sound loads, and the given-up thread plays on from the old one, which stays until
// that thread has ended.
TEST_F(HeldSoundThreadTest, AReloadAfterTheWindowGaveTheThreadUpLeavesItItsSound) {
  PlayAndGiveUp();
  UseSound(m_newSound);
  EXPECT_TRUE(m_hooks.loadAlarmSound(m_newSound.string()));
  ASSERT_NE(g_lpApp->m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(g_lpApp->m_AlarmWav.Block()->wave.samples.size(), 24000u);
  ReleaseTheOldThread();
  EXPECT_EQ(m_devices->At(0)->ResetCount(), 1u);
  EXPECT_EQ(m_devices->At(0)->QueuedCount(), 0u);
}

// The kernel's own stop of the sound thread gives it up: the new sound loads all the same.
TEST_F(HeldSoundThreadTest, AReloadWhoseStopGivesTheThreadUpStillLoads) {
  ASSERT_TRUE(m_sound.Start());
  ASSERT_TRUE(WaitUntil([&] { return m_devices->Written(0) >= kAlarmWavBufferCount; }));
  m_hold->Arm();
  app::SignalEvent(g_lpApp->m_hAlarmWavStopEvent);
  EXPECT_TRUE(m_hooks.loadAlarmSound(m_newSound.string()));
  EXPECT_TRUE(m_hold->WaitHeld());
  EXPECT_FALSE(app::EngineThreadRunning(g_lpApp->h_PlayAudioWavThread));
  ASSERT_NE(g_lpApp->m_AlarmWav.Block(), nullptr);
  EXPECT_EQ(g_lpApp->m_AlarmWav.Block()->wave.samples.size(), 24000u);
  ReleaseTheOldThread();
}

// The next alarm after the main window gave the thread up plays its sound on a thread of its
// own, while the given-up one still holds the old sound.
TEST_F(HeldSoundThreadTest, TheNextAlarmAfterAGivenUpThreadPlaysItsOwnSound) {
  PlayAndGiveUp();
  UseSound(m_newSound);
  ASSERT_TRUE(m_sound.Start());
  ASSERT_TRUE(WaitUntil([&] { return m_devices->Written(1) >= kAlarmWavBufferCount; }));
  const std::vector<std::uint8_t> played = m_devices->At(1)->Bytes();
  EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](std::uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(g_lpApp->m_bAlarmWavPending, 1u);
  ReleaseTheOldThread();
  m_sound.Stop();
  EXPECT_FALSE(app::EngineThreadRunning(g_lpApp->h_PlayAudioWavThread));
}

}  // namespace
}  // namespace wiring_test
