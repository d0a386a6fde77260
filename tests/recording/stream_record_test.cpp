// Recording the live stream end to end: the fake server streams a fixture clip over loopback,
// the receiver and compose threads file every frame in the pre-record ring, and the user
// recorder writes the record file; read back, it holds every frame as the server sent it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/app_data.h"
#include "app/engine_threads.h"
#include "codec/context/mpeg4_decoder_context.h"
#include "fakes/await.h"
#include "fakes/fake_stream_server.h"
#include "fakes/record_stop.h"
#include "fakes/stream_app_block.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "media/compose.h"
#include "media/record/recorder.h"
#include "media/show_pacing.h"
#include "media/stream_receiver.h"

namespace {

using fakes::ByteVector;
using std::chrono::milliseconds;

constexpr std::uint16_t kWidth = 176;
constexpr std::uint16_t kHeight = 144;

// A data block as start-up and login leave it for a video-only MPEG-4 session over TCP.
void PrepareApp(CAppData& app, std::uint16_t port) {
  fakes::PrepareVideoSession(app, port, kWidth, kHeight, "REC1");
  fakes::PrepareShowEvents(app);
  app.m_SettingINI.m_byTransmissionType = 1;
  app.m_SettingINI.m_byAvSwitchOption = 1;
  app.m_SystemBuffer.Allocate();
}

// programDir: the alarm list's folder.
RecorderEnvironment StreamEnvironment(const std::filesystem::path& programDir) {
  RecorderEnvironment env = RecorderEnvironment::Defaults();
  env.programDir = [programDir] { return programDir.string(); };
  env.ring = &g_lpApp->m_SystemBuffer;
  env.endOfStreams = g_lpApp->h_EndofGetJpegImageEvent.get();
  env.sessionId = [] { return std::string("REC1"); };
  env.serverAddress = [] { return std::string("127.0.0.1"); };
  env.avOption = [] { return std::uint8_t{1}; };
  env.showMessage = [](std::string_view, std::uint32_t) {};
  return env;
}

class StreamRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kavelin_stream_rec_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetFrameHeaderAlarmHooks(FrameHeaderAlarmHooks{});
    m_clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    g_lpApp = std::make_unique<CAppData>();
    PrepareApp(*g_lpApp, m_server.Port());
    ASSERT_EQ(m_decoder.AllocateBuffers(), 1);
    ASSERT_TRUE(m_decoder.Open(kWidth, kHeight, 0));
    g_lpApp->m_pDecoderContext = &m_decoder;
  }

  void TearDown() override {
    SetRecordBufferReaders({});
    if (g_lpApp) {
      g_lpApp->h_EndofGetJpegImageEvent->Set();
      g_lpApp->ShowStopEvent->Set();
    }
    m_ticking = false;
    if (m_ticker.joinable()) {
      m_ticker.join();
    }
    for (auto* t : {&m_receiver, &m_compose, &m_show}) {
      t->RequestStop();
      t->Join(20000);
    }
    if (m_user) {
      m_user->ExitThread(20000);
    }
    g_lpApp.reset();
    std::filesystem::remove_all(dir);
  }

  // The receiver, compose and show threads. With composeAfter, the compose thread starts only
  // once the receiver has completed that many frames (a compose thread behind from the start).
  void Start(std::uint32_t composeAfter = 0) {
    ReceiverSetup receiver = ReceiverSetupFromApp(StreamKind::kVideo, false);
    ComposeSetup compose = ComposeSetupFromApp(true);
    PacingSetup show = PacingSetupFromApp();
    show.imageReady = [] { g_lpApp->FinishShowImageJobEvent->Set(); };
    m_receiver.Start("receiver",
                     [receiver](platform::StopToken s) { return RunStreamReceiver(receiver, s); });
    if (composeAfter > 0) {
      const SemaphoreHandle received = app::LoadHandle(g_lpApp->ImageSocketBufferRelSemaphore);
      ASSERT_TRUE(fakes::WaitUntil([&] { return received->Count() >= composeAfter; }));
    }
    m_compose.Start("compose", [compose](platform::StopToken s) { return RunCompose(compose, s); });
    m_show.Start("show", [show](platform::StopToken s) { return RunShowImageData(show, s); });
    m_ticker = std::thread([this] {
      while (m_ticking.load()) {
        g_lpApp->MainTimerTickEvent[0]->Set();
        std::this_thread::sleep_for(milliseconds(1));
      }
    });
  }

  // RECORD pressed before the clip is streamed (every 20 ms) and pressed again once every frame
  // was shown: the record file as read back. composeAfter as for Start.
  void RecordTheClipByHand(std::optional<Vs4File>& file, std::uint32_t composeAfter = 0) {
    m_user = std::make_shared<CUserRecord>(StreamEnvironment(dir));
    SetRecordBufferReaders({nullptr, m_user, nullptr});
    ASSERT_TRUE(m_user->CreateThread(4));
    std::string path = dir.string();
    ASSERT_TRUE(m_user->OpenRecordFile(path, 4));
    ASSERT_TRUE(fakes::Await("the record begun", [&] { return m_user->IsRecording(); }));
    m_server.SetVideoClip(m_clip);
    m_server.SetFrameInterval(milliseconds(20));
    Start(composeAfter);
    ASSERT_TRUE(fakes::Await("every frame of the clip shown",
                             [&] { return g_lpApp->m_dwShownFrames.load() >= m_clip.size(); }));
    ASSERT_EQ(g_lpApp->m_dwShownFrames.load(), m_clip.size());
    ASSERT_TRUE(
        fakes::Await("the ring given back", [&] { return m_user->FreeSem().Count() == 1; }));
    ASSERT_TRUE(fakes::StopRecordAwaited(*m_user));
    ASSERT_TRUE(m_user->WaitForFinishes(20000));
    std::ifstream in(m_user->LastFileName(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Vs4ReadError error{};
    file = ReadVs4(bytes, &error);
    ASSERT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
  }

  std::filesystem::path dir;
  fakes::FakeStreamServer m_server;
  std::vector<fakes::ClipFrame> m_clip;
  CMpeg4DecoderContext m_decoder;
  std::shared_ptr<CUserRecord> m_user;
  platform::Thread m_receiver, m_compose, m_show;
  std::thread m_ticker;
  std::atomic<bool> m_ticking{true};
};

void ExpectClip(const std::string& fileName, const std::vector<fakes::ClipFrame>& clip,
                std::uint8_t kind) {
  std::ifstream in(fileName, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Vs4ReadError error{};
  auto file = ReadVs4(bytes, &error);
  ASSERT_TRUE(file.has_value()) << Vs4ReadErrorName(error);
  EXPECT_EQ(file->header.byRecordKind, kind);
  EXPECT_EQ(file->header.byResolution, 5);  // 176 x 144
  ASSERT_EQ(file->frames.size(), clip.size());
  for (std::size_t i = 0; i < clip.size(); ++i) {
    const auto& sent = clip[i].frame;
    const auto& got = file->frames[i].bytes;
    ASSERT_GE(sent.size(), got.size()) << i;
    EXPECT_LE(sent.size() - got.size(), 1u) << i;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << "frame " << i;
    EXPECT_EQ(file->index[i].dwKind, clip[i].key ? kKindMpeg4I : kKindMpeg4P) << i;
  }
}

// An alarm that starts while the stream runs takes the frames before it from the pre-record
// ring, back to the first key frame: the file holds the whole clip.
TEST_F(StreamRecordTest, AlarmRecordStartedMidStreamHoldsThePreRecordedFrames) {
  ASSERT_LT(m_clip.size(), kRecordSlots);
  std::atomic<std::uint32_t> entered{0};
  RecorderEnvironment env = StreamEnvironment(dir);
  env.onAlarmRecordEnded = [&entered](std::uint32_t frames) { entered = frames; };
  auto alarm = std::make_shared<CAlarmRecord>(env);
  SetRecordBufferReaders({alarm, nullptr, nullptr});
  ASSERT_TRUE(alarm->CreateThread(4));
  m_server.SetVideoClip(m_clip);
  m_server.SetFrameInterval(milliseconds(20));
  Start();
  ASSERT_TRUE(
      fakes::Await("five frames shown", [] { return g_lpApp->m_dwShownFrames.load() >= 5; }));
  std::string path = dir.string();
  ASSERT_TRUE(alarm->OpenRecordFile(path, 4));
  ASSERT_TRUE(fakes::Await("every frame of the clip shown",
                           [&] { return g_lpApp->m_dwShownFrames.load() >= m_clip.size(); }));
  ASSERT_EQ(g_lpApp->m_dwShownFrames.load(), m_clip.size());
  ASSERT_TRUE(fakes::Await("the ring given back", [&] { return alarm->FreeSem().Count() == 1; }));
  ASSERT_TRUE(fakes::StopRecordAwaited(*alarm));
  ASSERT_TRUE(alarm->WaitForFinishes(20000));
  ExpectClip(alarm->LastFileName(), m_clip, 1);
  EXPECT_EQ(entered.load(), m_clip.size());
  EXPECT_TRUE(alarm->ExitThread(20000));
}

// The device's clock is set an hour forward in the middle of the record (its stamps jump by an
// hour from frame 12 on) while the frames keep coming every 20 ms: the record keeps the
// stream's pace, with no interval of an hour that a player would wait, and its intervals add up
// to the stamps' span without the step.
TEST_F(StreamRecordTest, ADevicesClockSetForwardDoesNotPauseTheRecord) {
  m_server.SetClockSteps({{12, std::int64_t{3600} * 90000}});
  std::optional<Vs4File> file;
  RecordTheClipByHand(file);
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->frames.size(), m_clip.size());
  std::uint32_t sum = 0;
  for (std::size_t i = 1; i < file->frames.size(); ++i) {
    const std::uint32_t interval = file->frames[i].descriptor.dwInterval;
    EXPECT_TRUE(interval == 33 || interval == 34) << "frame " << i << ": " << interval;
    sum += interval;
  }
  // 29 steps of 3,003 ticks, less none: the step of the clock took the frame time before it.
  EXPECT_GE(sum, 29u * 3003u / 90u - 1u);
  EXPECT_LE(sum, 29u * 3003u / 90u + 1u);
  EXPECT_TRUE(CheckVs4Record(*file).empty());
}

// The connection stalls after frame 10: the server holds five frames back and drops the 110 it
// makes after them (2.2 s of frames), then sends the five in a burst right before the next frame,
// in time. That frame comes a few milliseconds after the one before, and its stamp 2.22 s later:
// the record keeps the gap's length, as a player must wait it. The clip is stamped 20 ms apart,
// as it is sent. The compose thread is behind from the start: it begins once frame 16 has come
// in, and files every frame up to it in one burst. The record goes by when the receiver
// completed each frame, not by when it was filed (filed in one burst, the gap would look like
// the device's clock set forward).
TEST_F(StreamRecordTest, AGapAfterAStallKeepsItsLength) {
  m_clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"), 1800);
  m_server.SetGaps({{10, 5, 110}});
  std::optional<Vs4File> file;
  RecordTheClipByHand(file, 17);
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->frames.size(), m_clip.size());
  for (std::size_t i = 1; i < file->frames.size(); ++i) {
    EXPECT_EQ(file->frames[i].descriptor.dwInterval, i == 15 ? 111u * 20u : 20u) << "frame " << i;
  }
  EXPECT_TRUE(CheckVs4Record(*file).empty());
}

TEST_F(StreamRecordTest, UserRecordHoldsEveryFrameTheServerSent) {
  std::optional<Vs4File> file;
  RecordTheClipByHand(file);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->header.abyServerAddress, (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
  EXPECT_EQ(file->header.byRecordKind, 2);
  EXPECT_EQ(file->header.byResolution, 5);  // 176 x 144
  EXPECT_EQ(file->header.byAvOption, 1);
  ASSERT_EQ(file->frames.size(), m_clip.size());
  for (std::size_t i = 0; i < m_clip.size(); ++i) {
    const auto& sent = m_clip[i].frame;
    const auto& got = file->frames[i].bytes;
    ASSERT_GE(sent.size(), got.size()) << i;
    EXPECT_LE(sent.size() - got.size(), 1u) << i;  // at most the padding byte
    EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin())) << "frame " << i;
    EXPECT_EQ(file->index[i].dwKind, m_clip[i].key ? kKindMpeg4I : kKindMpeg4P) << i;
    EXPECT_EQ(file->frames[i].descriptor.dwFormatTag, kVs4FormatMpeg4);
  }
}

}  // namespace
