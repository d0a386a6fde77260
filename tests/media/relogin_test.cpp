// A server that goes silent in the middle of a stream: the real TCP receiver, started by the
// program's login resources, reports the lost connection after its receive time-out, and the
// re-login asks the server for the stream again. A server that ends every stream at its start
// gets its logins no faster than a failed attempt's waits allow. A compose thread held across
// a loss (as a stalled process holds it) keeps what it uses, and the next session is built only
// once it has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/relogin_thread.h"
#include "app/session_options.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/stream_packets.h"
#include "fakes/thread_hold.h"
#include "fakes/wait_until.h"
#include "lifecycle/lifecycle_fixture.h"
#include "media/compose.h"
#include "media/media_hooks.h"
#include "platform/testing/manual_clock.h"

namespace {

using namespace lifecycle_test;

class SilentServerTest : public LifecycleTest {};

TEST_F(SilentServerTest, LeadsToAReLoginThatAsksForTheStreamAgain) {
  fakes::FakeStreamServer stream;
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  stream.SetVideoClip(std::vector<fakes::ClipFrame>(clip.begin(), clip.begin() + 5));
  stream.SetFrameInterval(std::chrono::milliseconds(5));
  fakes::FakeVideoServer web;
  web.SetLoginReply(kLoginReply);
  std::string reply = StreamReply(176, 144);
  reply.replace(reply.find("STREAM-PORT=5000"), 16, "STREAM-PORT=" + std::to_string(stream.Port()));
  web.SetStreamReply(reply);

  // The real receivers; the other stream threads stay stand-ins.
  app::MediaEngineHooks hooks = app::StandInMediaHooks();
  const app::MediaEngineHooks media = WithMediaEngineThreads(app::StandInMediaHooks());
  hooks.tcpGetImageData = media.tcpGetImageData;
  app::SetMediaHooks(hooks);
  BuildDataBlock();
  UseServer(web.WebPort());
  g_lpApp->m_SettingINI.m_byAvSwitchOption = 1;
  g_lpApp->m_SettingINI.m_byTransmissionType = 1;
  g_lpApp->m_wStreamMpeg4Width = 176;
  g_lpApp->m_wStreamMpeg4Height = 144;
  g_lpApp->m_wStreamPort = stream.Port();
  g_lpApp->m_dwLifeTime = kNoLifeTimeLimit;
  SessionIdBuffer.Set("ab12cd34");
  LocalAddressText.Set("127.0.0.1");
  HeadlessMainWindow main;
  g_lpApp->m_hWndMainDialog = main.window.Handle();
  app::SetMainWindowSink(main.sink);
  ASSERT_EQ(theApp.InitProcessResource(), 1);
  ASSERT_EQ(theApp.InitLoginResource(), 1);
  SignalMainWindowOpened();

  ASSERT_TRUE(stream.WaitForRequests(1, std::chrono::seconds(10)));
  EXPECT_EQ(stream.Requests().front().session, "ab12cd34");
  // 7 s of silence, the re-login, and the new receiver's request.
  ASSERT_TRUE(stream.WaitForRequests(2, std::chrono::seconds(40)));
  EXPECT_TRUE(m_log->WaitFor("ReLoginThread: out"));
  EXPECT_EQ(web.RequestsTo("/Login.cgi").size(), 1u);
  app::SetMainWindowSink(nullptr);
}

// A device that ends every stream at once: over TCP it closes the connection right after the
// start request, which refuses the start, over UDP its first datagram is a runt of 8 bytes (which
// ends the stream, as a device may mean it). Each session of the same streams is short, so the
// re-login waits the 2 + 3 + 4 s of a failed attempt before it logs in: on the engine's clock,
// logins come 9 s apart at the least, however fast the device refuses. Over TCP the refused
// video of the first session takes the next one to audio only, which asks for something else and
// is logged into at once, and the window is told; the audio refused as well, the status before
// each wait says what the server refuses in place of a failed login's words.
struct RefusedStartCase {
  const char* name;
  bool udp;
};

class RefusedStreamStartTest : public LifecycleTest,
                               public ::testing::WithParamInterface<RefusedStartCase> {
 protected:
  // The engine's clock outlives the test body: the re-login still waits on it when the body
  // ends, and TearDown takes the engine's threads down before the fixture goes.
  platform::testing::ManualClock m_clock{1000000};
};

TEST_P(RefusedStreamStartTest, SpacesTheLoginsAsFailedAttemptsDo) {
  const bool udp = GetParam().udp;
  platform::testing::ManualClock& clock = m_clock;
  app::SetClock(&clock);
  fakes::FakeStreamServer stream;
  const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
  stream.SetVideoClip(std::vector<fakes::ClipFrame>(clip.begin(), clip.begin() + 5));
  stream.SetAudioClip(fakes::AudioClip(8, 512));
  stream.SetLoops(1000);
  fakes::StreamFaults faults;
  if (udp)
    faults.runt = {0};
  else
    faults.disconnectBeforePacket = 0;
  stream.SetFaults(faults);
  fakes::FakeVideoServer web;
  web.SetLoginReply(kLoginReply);
  std::string reply = StreamReply(176, 144);
  reply.replace(reply.find("STREAM-PORT=5000"), 16, "STREAM-PORT=" + std::to_string(stream.Port()));
  web.SetStreamReply(reply);
  std::mutex lock;
  std::vector<std::uint32_t> loginTicks;
  web.SetLoginCheck([&](const std::string&, const std::string&) {
    const std::lock_guard guard(lock);
    loginTicks.push_back(clock.Ticks());
    return true;
  });
  const auto logins = [&] {
    const std::lock_guard guard(lock);
    return loginTicks;
  };

  app::MediaEngineHooks hooks = app::StandInMediaHooks();
  const app::MediaEngineHooks media = WithMediaEngineThreads(app::StandInMediaHooks());
  hooks.tcpGetImageData = media.tcpGetImageData;
  hooks.udpGetImageData = media.udpGetImageData;
  hooks.tcpGetAudio = media.tcpGetAudio;
  hooks.udpGetAudio = media.udpGetAudio;
  app::SetMediaHooks(hooks);
  BuildDataBlock();
  UseServer(web.WebPort());
  g_lpApp->m_SettingINI.m_byAvSwitchOption = 1;
  g_lpApp->m_SettingINI.m_byTransmissionType = udp ? 0 : 1;
  g_lpApp->m_wStreamMpeg4Width = 176;
  g_lpApp->m_wStreamMpeg4Height = 144;
  g_lpApp->m_wStreamPort = stream.Port();
  g_lpApp->m_dwLifeTime = kNoLifeTimeLimit;
  SessionIdBuffer.Set("ab12cd34");
  LocalAddressText.Set("127.0.0.1");
  HeadlessMainWindow main;
  g_lpApp->m_hWndMainDialog = main.window.Handle();
  app::SetMainWindowSink(main.sink);
  ASSERT_EQ(theApp.InitProcessResource(), 1);
  ASSERT_EQ(theApp.InitLoginResource(), 1);
  // The receivers start (the connection poller, which would sleep on the clock too, does not).
  app::SignalEvent(g_lpApp->StartToGetJpegImageEvent);
  app::SignalEvent(g_lpApp->StartToGetAudioEvent);

  // Lets the clock run to the re-login's next wait, once it waits exactly that long.
  const auto pass = [&](std::uint32_t ms) {
    return fakes::WaitUntil([&] {
      if (clock.NextTimeout() != ms)
        return false;
      clock.Advance(ms);
      return true;
    });
  };
  // Over TCP the first session's refused video: the audio-only login at once, no clock moved.
  const std::size_t first = udp ? 0 : 1;
  if (!udp) {
    const std::uint32_t start = clock.Ticks();
    ASSERT_TRUE(fakes::WaitUntil([&] { return logins().size() == 1; }));
    EXPECT_EQ(logins().back(), start);
  }
  for (std::size_t session = first; session < first + 2; ++session) {
    ASSERT_TRUE(stream.WaitForRequests(session + 1, std::chrono::seconds(20)));
    ASSERT_TRUE(m_log->WaitFor("the session ended soon after it started", session + 1 - first));
    const std::uint32_t lost = clock.Ticks();
    EXPECT_EQ(logins().size(), session);
    ASSERT_TRUE(pass(2000));
    ASSERT_TRUE(pass(3000));
    EXPECT_EQ(logins().size(), session);
    ASSERT_TRUE(pass(4000));
    ASSERT_TRUE(fakes::WaitUntil([&] { return logins().size() == session + 1; }));
    EXPECT_GE(logins().back() - lost, 9000u);
  }
  EXPECT_EQ(logins().size(), first + 2);
  std::vector<std::string> commands;
  for (const fakes::StreamStartRequest& request : stream.Requests())
    commands.push_back(request.commands.front());
  commands.resize(first + 2);
  std::size_t failedStatuses = 0;
  for (const auto& posted : main.window.MessagesWithId(WM_SHOWSTATUS))
    failedStatuses += posted.lParam == kStatusFailed ? 1 : 0;
  const std::vector<std::string> refusedTexts =
      main.sink->CallsStartingWith("ShowStatusText(The video server");
  const auto told = main.window.MessagesWithId(WM_VIDEOREFUSED);
  if (udp) {
    EXPECT_EQ(commands, (std::vector<std::string>{"Mpeg4", "Mpeg4"}));
    EXPECT_EQ(failedStatuses, 2u);
    EXPECT_TRUE(refusedTexts.empty());
    EXPECT_TRUE(told.empty());
  } else {
    EXPECT_EQ(commands, (std::vector<std::string>{"Mpeg4", "Audio", "Audio"}));
    EXPECT_EQ(failedStatuses, 0u);
    EXPECT_EQ(refusedTexts,
              std::vector<std::string>(2,
                                       "ShowStatusText(The video server refuses the MPEG-4 "
                                       "video and the audio.)"));
    EXPECT_EQ(told, (std::vector<platform::testing::PostedMessage>{
                        {WM_VIDEOREFUSED, 4, kVideoRefusedByServer}}));
    EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption.Both(), (AvSwitchOptions::Pair{2, 1}));
  }
  app::SetMainWindowSink(nullptr);
}

class HeldComposeTest : public LifecycleTest {
 protected:
  // Start-up's login resources over UDP with the real receivers and the real MPEG-4 compose
  // thread, which m_hold can hold at the arrival of a frame; the trace says when each compose
  // thread ends.
  void StartSession() {
    InstallSession();
    BuildDataBlock();
    UseSession();
    g_lpApp->m_hWndMainDialog = m_main.window.Handle();
    app::SetMainWindowSink(m_main.sink);
    ASSERT_EQ(theApp.InitProcessResource(), 1);
    ASSERT_EQ(theApp.InitLoginResource(), 1);
    app::SignalEvent(g_lpApp->StartToGetJpegImageEvent);
    ASSERT_TRUE(m_stream.WaitForRequests(1, std::chrono::seconds(20)));
  }

  // The servers' clip and replies, and the media hooks with the real UDP image receiver and
  // the held compose thread; the trace also says when the rings are reset.
  void InstallSession() {
    const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    m_stream.SetVideoClip(clip);
    m_stream.SetLoops(1000);
    m_stream.SetFrameInterval(std::chrono::milliseconds(10));
    m_web.SetLoginReply(kLoginReply);
    std::string reply = StreamReply(176, 144);
    reply.replace(reply.find("STREAM-PORT=5000"), 16,
                  "STREAM-PORT=" + std::to_string(m_stream.Port()));
    m_web.SetStreamReply(reply);

    app::MediaEngineHooks hooks = app::StandInMediaHooks();
    const app::MediaEngineHooks media = WithMediaEngineThreads(app::StandInMediaHooks());
    hooks.udpGetImageData = media.udpGetImageData;
    hooks.mpeg4Compose = [hold = m_hold]() -> app::ThreadBody {
      auto setup = std::make_shared<ComposeSetup>(ComposeSetupFromApp(true));
      setup->frameArrived = [hold] { hold->At(); };
      return [setup](platform::StopToken stop) {
        const std::uint32_t code = RunCompose(*setup, stop);
        app::TraceLine("test: a compose thread ended\n");
        return code;
      };
    };
    hooks.resetStreamHeaders = [inner = hooks.resetStreamHeaders](std::uint8_t option) {
      app::TraceLine("test: the stream state is reset\n");
      if (inner)
        inner(option);
    };
    app::SetMediaHooks(hooks);
  }

  // A session of MPEG-4 176 x 144 video over UDP from the servers, in the data block.
  void UseSession() {
    UseServer(m_web.WebPort());
    g_lpApp->m_SettingINI.m_byAvSwitchOption = 1;
    g_lpApp->m_SettingINI.m_byTransmissionType = 0;
    g_lpApp->m_byVideoFormat = 4;
    g_lpApp->m_wStreamMpeg4Width = 176;
    g_lpApp->m_wStreamMpeg4Height = 144;
    g_lpApp->m_wFrameWidth = 176;
    g_lpApp->m_wFrameHeight = 144;
    g_lpApp->m_wStreamPort = m_stream.Port();
    g_lpApp->m_dwLifeTime = kNoLifeTimeLimit;
    SessionIdBuffer.Set("ab12cd34");
    LocalAddressText.Set("127.0.0.1");
  }

  // Holds the compose thread at its next frame, then reports the loss as a receiver does. The
  // session has run longer than a short one, so the re-login logs in at once.
  void HoldComposeAcrossALoss() {
    m_hold->Arm();
    ASSERT_TRUE(m_hold->WaitHeld());
    g_lpApp->m_bSessionStarted = 0;
    MessageTrigger(kKernelConnectionLost);
    ASSERT_TRUE(m_log->WaitFor("ComposeImageDataThread"));
    EXPECT_EQ(m_log->Count("is exit with code 31"), 1u);
  }

  void TearDown() override {
    m_hold->Release();
    app::SetMainWindowSink(nullptr);
    LifecycleTest::TearDown();
  }

  std::shared_ptr<fakes::ThreadHold> m_hold = std::make_shared<fakes::ThreadHold>();
  fakes::FakeStreamServer m_stream{std::chrono::seconds(120)};
  fakes::FakeVideoServer m_web;
  HeadlessMainWindow m_main;
};

// The loss's teardown gives the held thread up after its 30 ms, but answers, frees the
// session's semaphores and lets the re-login start only once the thread has ended: the thread
// goes on with its own semaphores when it is let go, and the next session's rings, indexes and
// decoder are built after it, never under it.
TEST_F(HeldComposeTest, TheReLoginWaitsForAGivenUpComposeThread) {
  StartSession();
  HoldComposeAcrossALoss();
  ASSERT_TRUE(m_log->WaitFor("Process_Terminate_Thread : a stream thread of the session before"));
  EXPECT_EQ(m_log->Count("ReLoginThread"), 0u);
  EXPECT_EQ(m_web.RequestsTo("/Login.cgi").size(), 0u);
  // The data block still holds the session's semaphores while the thread may use them.
  EXPECT_NE(app::LoadHandle(g_lpApp->ImageSocketBufferSem), nullptr);

  m_hold->Release();
  ASSERT_TRUE(m_stream.WaitForRequests(2, std::chrono::seconds(20)));
  ASSERT_TRUE(m_log->WaitFor("ReLoginThread: out"));
  const long ended = m_log->IndexOf("test: a compose thread ended");
  ASSERT_GE(ended, 0);
  EXPECT_GT(m_log->IndexOf("ReLoginThread: \"Start Login\""), ended);
  EXPECT_GT(m_log->IndexOf("Process_Init_Thread : Got Process_Notify_InitEvent"), ended);
  EXPECT_EQ(m_web.RequestsTo("/Login.cgi").size(), 1u);
  // The new session's compose thread decodes into its own rings.
  EXPECT_TRUE(fakes::WaitUntil(
      [] { return app::LoadHandle(g_lpApp->JPEGImageBufferRelSemaphore)->Count() > 0; }));
}

// DISCONNECT's teardown, whose answer the window stops waiting for after 7 s, then CONNECT's
// rebuild: the rebuild waits until the teardown has ended, the held thread with it, and the
// semaphores the teardown frees are the old session's, not the new one's.
TEST_F(HeldComposeTest, ARebuildAskedForMeanwhileWaitsForTheTeardown) {
  StartSession();
  m_hold->Arm();
  ASSERT_TRUE(m_hold->WaitHeld());
  app::SignalEvent(g_lpApp->h_Process_Notify_TerminateEvent);
  ASSERT_TRUE(m_log->WaitFor("Process_Terminate_Thread : a stream thread of the session before"));
  EXPECT_EQ(theApp.InitLoginResource(), 0);
  const EventHandle initDone = app::LoadHandle(g_lpApp->m_hInitDoneEvent);
  app::SignalEvent(g_lpApp->Process_Notify_InitEvent);
  ASSERT_TRUE(m_log->WaitFor("Process_Init_Thread : a stream thread of the session before"));
  EXPECT_TRUE(SessionRebuildUnderWay());
  EXPECT_FALSE(initDone->IsSet());

  m_hold->Release();
  ASSERT_TRUE(initDone->Wait(20000));
  EXPECT_EQ(m_log->Count("CKavelinApp::InitLoginResource : a stream thread"), 1u);
  EXPECT_NE(app::LoadHandle(g_lpApp->ImageSocketBufferSem), nullptr);
  EXPECT_NE(app::LoadHandle(g_lpApp->JPEGImageBufferRelSemaphore), nullptr);
  EXPECT_TRUE(app::EngineThreadRunning(g_lpApp->ComposeImageDataThread));
}

// Start-up's login window for the held compose thread's session: the first login gives the
// session, the second is cancelled, which ends the program.
class SessionLoginWindow final : public app::ILoginWindow {
 public:
  explicit SessionLoginWindow(std::function<void()> login) : m_login(std::move(login)) {}
  int DoModal(const app::LoginDialogFields&) override {
    if (++m_rounds > 1)
      return platform::IDCANCEL;
    m_login();
    return platform::IDOK;
  }
  int Rounds() const { return m_rounds.load(); }

 private:
  std::function<void()> m_login;
  std::atomic<int> m_rounds{0};
};

// A session start-up ends for a picture it cannot show (its decoder could not be opened), while
// its compose thread is held (as a stalled process holds it): the teardown gives the thread up,
// the operator is told at once, and start-up frees the session's semaphores, makes new ones,
// resets the rings and opens the login window again only once the thread has ended, as the
// re-login road waits for it.
TEST_F(HeldComposeTest, StartUpAfterARefusedPictureWaitsForAGivenUpComposeThread) {
  InstallSession();
  auto login = std::make_shared<SessionLoginWindow>([this] { UseSession(); });
  SemaphoreHandle sessionSemaphore;
  m_main.scenario = [&] {
    ASSERT_TRUE(m_stream.WaitForRequests(1, std::chrono::seconds(20)));
    m_hold->Arm();
    ASSERT_TRUE(m_hold->WaitHeld());
    sessionSemaphore = app::LoadHandle(g_lpApp->ImageSocketBufferSem);
    // The session ends for the picture.
    EXPECT_TRUE(RefusePicture(1280, 720));
  };
  app::SetLoginWindow(login);
  app::SetMainWindow(std::shared_ptr<app::IMainWindow>(&m_main, [](app::IMainWindow*) {}));
  int result = -1;
  std::thread startUp([&] { result = theApp.InitInstance(); });

  constexpr const char* kWaitLine = "CKavelinApp::InitInstance : a stream thread of the session";
  const bool waited = m_log->WaitFor(kWaitLine);
  EXPECT_TRUE(waited);
  if (waited) {
    EXPECT_EQ(m_log->Count("ComposeImageDataThread 0x"), 1u);
    EXPECT_EQ(m_log->Count("test: a compose thread ended"), 0u);
    ASSERT_EQ(m_box->Count(), 1u);
    EXPECT_EQ(m_box->Shown()[0].text,
              "The video server sends a picture of 1280\u00A0x\u00A0720, which this program cannot "
              "show.");
    // The session's semaphores stay while the thread may use them; no new login yet.
    EXPECT_EQ(app::LoadHandle(g_lpApp->ImageSocketBufferSem), sessionSemaphore);
    EXPECT_EQ(login->Rounds(), 1);
  }
  m_hold->Release();
  startUp.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(login->Rounds(), 2);
  // The thread ended before anything of the next session was made or reset.
  const long road = m_log->IndexOf("is exit with code 31");
  ASSERT_GE(road, 0);
  const long ended = m_log->IndexOf("test: a compose thread ended", road);
  const long reset = m_log->IndexOf("test: the stream state is reset", road);
  ASSERT_GE(ended, 0);
  ASSERT_GE(reset, 0);
  EXPECT_LT(ended, reset);
  EXPECT_NE(app::LoadHandle(g_lpApp->ImageSocketBufferSem), sessionSemaphore);
}

INSTANTIATE_TEST_SUITE_P(Transports, RefusedStreamStartTest,
                         ::testing::Values(RefusedStartCase{"TcpClosedAtStart", false},
                                           RefusedStartCase{"UdpRuntDatagram", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
