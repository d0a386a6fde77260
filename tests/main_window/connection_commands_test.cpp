// CONNECT/DISCONNECT, AV SWITCH, RECORD, SNAPSHOT and the alarm sound on the window, with the
// engine's events, mailbox and recorders made by the test: the waits run on the worker with
// their limits on the injected clock while the window goes on handling its messages.
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/engine_threads.h"
#include "app/kernel_threads.h"
#include "app/program_end.h"
#include "app/relogin_thread.h"
#include "commands_fixture.h"
#include "fakes/await.h"
#include "fakes/record_stop.h"
#include "fakes/wait_until.h"
#include "media/record/recorder.h"
#include "platform/audio_out.h"
#include "platform/testing/manual_clock.h"
#include "ui/main/connection_waits.h"
#include "ui/main/main_window_texts.h"

namespace main_window_test {
namespace {

using namespace mainwin;

using Clock = std::chrono::steady_clock;

// Processes the window's messages until done() holds (real time, at most 10 s).
class FixedDiskSpace final : public ui::IDiskSpace {
 public:
  explicit FixedDiskSpace(std::uint64_t bytes) : m_bytes(bytes) {}
  std::optional<std::uint64_t> FreeBytes(const QString&) override { return m_bytes; }

 private:
  std::uint64_t m_bytes;
};

class ConnectionTest : public CommandsTest {
 protected:
  void TearDown() override {
    m_window.reset();
    StopReLoginStandIn();
    m_endOfStreams.Set();
    if (g_lpApp) {
      g_lpApp->m_UserRecord.ExitThread(1000);
      app::StopEngineThread("test", "PlayAudioWavThread", g_lpApp->h_PlayAudioWavThread,
                            g_lpApp->h_PlayAudioWavThreadId, 1000);
    }
    CloseMailbox();
    platform::SetAudioOutFactory({});
    CommandsTest::TearDown();
  }

  // The receivers' and the terminate thread's request/answer pairs and the kernel mailbox.
  void MakeEngineEvents() {
    CAppData& app = *g_lpApp;
    const auto event = [] { return std::make_shared<platform::Event>(platform::ResetMode::Auto); };
    app.NotifyGetJPEGImageThreadResetEvent = event();
    app.ReceiverResetDoneImageEvent = event();
    app.NotifyGetAudioThreadResetEvent = event();
    app.ReceiverResetDoneAudioEvent = event();
    app.h_Process_Notify_TerminateEvent = event();
    app.m_hTerminateDoneEvent = event();
    app.h_NotifyMessageTriggerEvent =
        std::make_shared<platform::Event>(platform::ResetMode::Manual);
    app.h_FeedBackMessageTriggerSemaphore = std::make_shared<platform::Semaphore>(1, 1);
    app.h_KernelMessageSemaphore = std::make_shared<platform::Semaphore>(0, 1);
    OpenMailbox();
  }

  // A re-login thread that runs until it is asked to stop.
  void StartReLoginStandIn() {
    ASSERT_TRUE(app::StartEngineThread(g_lpApp->h_ReLoginThread, g_lpApp->h_ReLoginThreadId,
                                       "ReLoginStandIn", [](platform::StopToken stop) {
                                         stop.StopEvent().Wait(platform::kInfinite);
                                         return 0u;
                                       }));
  }
  void StopReLoginStandIn() {
    if (g_lpApp)
      app::StopEngineThread("test", "ReLoginStandIn", g_lpApp->h_ReLoginThread,
                            g_lpApp->h_ReLoginThreadId, 1000);
  }

  // The user recorder with its thread over the pre-record ring, writing into the folder.
  void StartUserRecorder() {
    CAppData& app = *g_lpApp;
    ASSERT_TRUE(app.m_SystemBuffer.Allocate());
    RecorderEnvironment env = RecorderEnvironment::Defaults();
    env.ring = &app.m_SystemBuffer;
    env.endOfStreams = &m_endOfStreams;
    env.freeDiskBytes = [](const std::string&) { return std::uint64_t{1} << 40; };
    app.m_UserRecord.SetEnvironment(env);
    ASSERT_TRUE(app.m_UserRecord.CreateThread(4));
    app.m_SettingINI.m_strRecordPath = m_folder.Dir();
  }

  void UseDiskSpace(std::uint64_t bytes) {
    ui::Services services;
    services.workArea = std::make_shared<FixedWorkArea>(m_workArea);
    services.diskSpace = std::make_shared<FixedDiskSpace>(bytes);
    ui::InstallServices(std::move(services));
  }

  void Press(int id) { QTest::mouseClick(m_window->Button(id), Qt::LeftButton); }

  platform::Event m_endOfStreams{platform::ResetMode::Manual};
};

TEST_F(ConnectionTest, DisconnectWaitsOffTheGuiThreadInOrderWithinItsLimits) {
  platform::testing::ManualClock clock(1000);
  app::SetClock(&clock);
  CKavelinDlg& window = OpenConnected({.level = 30, .deviceCode = 0x84, .avOption = 3});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  StartReLoginStandIn();
  app.m_bStreamsStarted = 1;
  window.ShowStatusText("FR:25.00 fps ");
  Press(IDC_CONNECT);
  EXPECT_TRUE(window.IsWaiting());
  EXPECT_EQ(window.StatusText(), "DISCONNECT!!");
  EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 1);

  // The video receivers are asked first; their answer is waited for 1000 ms.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_FALSE(app::EngineThreadRunning(app.h_ReLoginThread));
  EXPECT_TRUE(app.NotifyGetJPEGImageThreadResetEvent->IsSet());
  EXPECT_FALSE(app.NotifyGetAudioThreadResetEvent->IsSet());
  clock.Advance(999);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_FALSE(app.NotifyGetAudioThreadResetEvent->IsSet());
  clock.Advance(1);
  // Then the audio receivers, which answer.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_TRUE(app.NotifyGetAudioThreadResetEvent->IsSet());
  EXPECT_FALSE(app.h_Process_Notify_TerminateEvent->IsSet());
  app.ReceiverResetDoneAudioEvent->Set();
  // Then the terminate request, waited for 7000 ms; the window goes on handling its messages.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_TRUE(app.h_Process_Notify_TerminateEvent->IsSet());
  platform::PostMessage(window.Handle(), WM_SHOWSTATUS, 125, kShowStatusElapsed);
  ProcessEvents();
  EXPECT_EQ(window.StatusText(), "ESCAPED TIME:  02:05");
  EXPECT_TRUE(window.IsWaiting());
  // A press meanwhile is ignored.
  Press(IDC_SNAPSHOT);
  EXPECT_TRUE(Messages().empty());
  clock.Advance(6999);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_EQ(app.m_bConnected, 1u);
  clock.Advance(1);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(app.m_bConnected, 0u);
  EXPECT_EQ(app.KernelMessageCode, kKernelFeedback);
  EXPECT_EQ(app.h_KernelMessageSemaphore->Count(), 1u);
  EXPECT_TRUE(window.HuText().isEmpty());

  // No frame is painted after.
  auto picture = CodedPicture(704, 480);
  g_lpApp->m_pCurrentPicture = picture.data();
  std::thread kernel([&] { EXPECT_EQ(window.ShowImage(), 0); });
  kernel.join();
  ProcessEvents();
  const QPoint inside = window.VideoRect().topLeft() + QPoint(20, 30);
  EXPECT_NE(PixelAt(inside.x(), inside.y()), QColor(0x80, 30, 20));
}

TEST_F(ConnectionTest, TheFeedbackCodeGoesOnlyAtLevelThirtyToA0x84Server) {
  struct Case {
    std::uint16_t level;
    std::uint8_t code;
    bool posted;
  };
  for (const Case c : {Case{30, 0x84, true}, Case{20, 0x84, false}, Case{30, 'q', false},
                       Case{30, 0x32, false}, Case{0, 0x84, false}}) {
    SCOPED_TRACE(testing::Message() << c.level << " " << int{c.code});
    CKavelinDlg& window = OpenConnected({.level = c.level, .deviceCode = c.code});
    MakeEngineEvents();
    g_lpApp->m_bStreamsStarted = 0;  // nothing to wait for
    window.OnCommand(IDC_CONNECT);
    ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
    EXPECT_EQ(g_lpApp->KernelMessageCode, c.posted ? kKernelFeedback : 0u);
    EXPECT_EQ(g_lpApp->h_KernelMessageSemaphore->Count(), c.posted ? 1u : 0u);
    // The terminate request is not made without streams.
    EXPECT_FALSE(g_lpApp->h_Process_Notify_TerminateEvent->IsSet());
    EXPECT_EQ(g_lpApp->m_bConnected, 0u);
    m_window.reset();
    StopMainTimer();
    CloseMailbox();
  }
}

// SNAPSHOT pressed before AV SWITCH is kept for the new option's streams; a DISCONNECT pressed
// during the switch's re-login ends the switch and the request with it, so the first picture of
// the next CONNECT is not saved for the old press.
TEST_F(ConnectionTest, ADisconnectDuringTheSwitchsReLoginDropsTheSnapshotRequest) {
  CKavelinDlg& window = OpenConnected({.width = 352, .height = 240, .avOption = 3});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  const std::filesystem::path shots = m_folder / "shots";
  std::filesystem::create_directories(shots);
  app.m_SettingINI.m_strSnapshotPath = shots.string() + "/";
  // The switch has taken the streams down and its re-login runs.
  app.m_bSnapshotRequest = 1;
  app.m_bAvSwitched = 1;
  app.m_bStreamsStarted = 0;
  StartReLoginStandIn();
  Press(IDC_CONNECT);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(window.StatusText(), "DISCONNECT!!");
  EXPECT_FALSE(app::EngineThreadRunning(app.h_ReLoginThread));
  EXPECT_EQ(app.m_bSnapshotRequest.load(), 0u);
  EXPECT_EQ(app.m_bAvSwitched.load(), 0u);
  // The next session's first picture.
  app.m_bConnected = 1;
  auto picture = CodedPicture(352, 240);
  Hand(picture);
  std::thread kernel([&] { window.ShowImage(); });
  kernel.join();
  EXPECT_TRUE(std::filesystem::is_empty(shots));
  CloseMailbox();
}

// A DISCONNECT pressed while the kernel thread handles a lost connection (here the one AV SWITCH
// reports), after the report and before the re-login starts, means no re-login: the window
// stays disconnected with the face the DISCONNECT gave. The kernel is held at its wait for the
// terminate answer. Without a DISCONNECT, or with one of a session before, the loss is logged in
// over.
TEST_F(ConnectionTest, ADisconnectDuringTheLossHandlingStartsNoReLogin) {
  enum class Disconnect { kNone, kSessionBefore, kDuringTheHandling };
  platform::testing::ManualClock clock(1000);
  app::SetClock(&clock);
  for (const Disconnect when :
       {Disconnect::kNone, Disconnect::kSessionBefore, Disconnect::kDuringTheHandling}) {
    SCOPED_TRACE(static_cast<int>(when));
    CKavelinDlg& window = OpenConnected({.avOption = 1});
    CAppData& app = *g_lpApp;
    MakeEngineEvents();
    environment.SetWebPort(1);  // a re-login finds no server; it is only started
    app.m_bStreamsStarted = 0;  // DISCONNECT has no streams left to stop
    ASSERT_TRUE(app::StartEngineThread(app.h_Process_KernelMessageThread,
                                       app.h_Process_KernelMessageThreadId,
                                       "Process_KernelMessageThread", Process_KernelMessageThread));
    const auto disconnect = [&] {
      Press(IDC_CONNECT);
      ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
      EXPECT_EQ(app.m_bConnected, 0u);
    };
    if (when == Disconnect::kSessionBefore) {
      disconnect();
      app.m_bConnected = 1;  // the next session is up
    }
    app.ReceiverResetDoneImageEvent->Set();
    Press(IDC_AV_SWITCH);
    ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
    // The kernel has taken the loss and waits for the terminate answer.
    ASSERT_TRUE(fakes::WaitUntil([&] { return app.h_Process_Notify_TerminateEvent->IsSet(); }));
    if (when == Disconnect::kDuringTheHandling)
      disconnect();
    app.m_hTerminateDoneEvent->Set();
    // The kernel gives the mailbox lock back once it is done with the loss.
    ASSERT_TRUE(
        fakes::WaitUntil([&] { return app.h_FeedBackMessageTriggerSemaphore->Count() == 1; }));
    ProcessEvents();
    const bool reLogin = when != Disconnect::kDuringTheHandling;
    EXPECT_EQ(app.h_ReLoginThread != nullptr, reLogin);
    if (!reLogin) {
      EXPECT_EQ(app.m_bConnected, 0u);
      EXPECT_EQ(window.StatusText().toStdString(), "DISCONNECT!!");
      EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 1);
    }
    StopReLoginStandIn();
    app::StopEngineThread("test", "Process_KernelMessageThread", app.h_Process_KernelMessageThread,
                          app.h_Process_KernelMessageThreadId, 1000);
    m_window.reset();
    StopMainTimer();
    CloseMailbox();
  }
}

// DISCONNECT during a re-login ends it and clears the connect choice; on a 0x84 server at level
// 30 its feedback code reaches the kernel thread, which stops the alarm sound still pending.
TEST_F(ConnectionTest, DisconnectEndsTheReLoginAndItsFeedbackStopsAPendingAlarmSound) {
  CKavelinDlg& window = OpenConnected({.level = 30, .deviceCode = 0x84});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.m_bStreamsStarted = 0;  // DISCONNECT has no streams left to stop
  ASSERT_TRUE(app::StartEngineThread(app.h_Process_KernelMessageThread,
                                     app.h_Process_KernelMessageThreadId,
                                     "Process_KernelMessageThread", Process_KernelMessageThread));
  StartReLoginStandIn();
  auto soundStop = std::make_shared<platform::Event>();
  app::StoreHandle(app.m_hAlarmWavStopEvent, soundStop);
  app.m_bAlarmWavPending = 1;
  Press(IDC_CONNECT);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_FALSE(app.h_ReLoginThread);
  EXPECT_EQ(app.m_bConnected.load(), 0u);
  EXPECT_TRUE(fakes::WaitUntil([&] { return app.m_bAlarmWavPending.load() == 0; }));
  EXPECT_TRUE(soundStop->Wait(5000));
  app::StopEngineThread("test", "Process_KernelMessageThread", app.h_Process_KernelMessageThread,
                        app.h_Process_KernelMessageThreadId, 1000);
  CloseMailbox();
}

TEST_F(ConnectionTest, TheFeedbackCodeWaitsForABusyMailboxWithinItsLimit) {
  platform::testing::ManualClock clock(1000);
  app::SetClock(&clock);
  CKavelinDlg& window = OpenConnected({.level = 30, .deviceCode = 0x84});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.m_bStreamsStarted = 0;
  // The kernel thread holds the mailbox lock and does not give it back.
  ASSERT_TRUE(app.h_FeedBackMessageTriggerSemaphore->Wait(0));
  window.OnCommand(IDC_CONNECT);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_TRUE(window.IsWaiting());
  EXPECT_EQ(app.m_bConnected, 0u);  // the connect choice is cleared before the post
  clock.Advance(kFeedbackLockMs - 1);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  platform::PostMessage(window.Handle(), WM_SHOWSTATUS, 7, kShowStatusElapsed);
  ProcessEvents();
  EXPECT_EQ(window.StatusText(), "ESCAPED TIME:  00:07");
  EXPECT_TRUE(window.IsWaiting());
  clock.Advance(1);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(app.KernelMessageCode, 0u);
  EXPECT_EQ(app.h_KernelMessageSemaphore->Count(), 0u);
  EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 1);

  // A stop asked for ends that wait at once, without the code.
  const platform::StopToken stop;
  stop.StopEvent().Set();
  const DisconnectOutcome outcome = RunDisconnectWaits({.postFeedback = true}, stop);
  EXPECT_FALSE(outcome.feedbackPosted);
  EXPECT_EQ(app.KernelMessageCode, 0u);
  app.h_FeedBackMessageTriggerSemaphore->Release();
}

// A close during DISCONNECT's waits (the life time's end, or the Close button) begins the
// program's end at once, so that nothing new starts meanwhile; the window ends after the waits.
class CloseDuringTheWaitsTest : public ConnectionTest,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringTheWaitsTest, TheEndBeginsAtOnceAndTheWindowEndsAfterThem) {
  platform::testing::ManualClock clock(1000);
  app::SetClock(&clock);
  CKavelinDlg& window = OpenConnected();
  MakeEngineEvents();
  g_lpApp->m_bStreamsStarted = 1;
  window.OnCommand(IDC_CONNECT);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  if (GetParam())
    platform::PostMessage(window.Handle(), WM_LIFETIMEUP, 0, 0);
  else
    window.OnCommand(IDC_TITLE_CLOSE);
  ProcessEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(app::ProgramEndBegun());
  clock.Advance(1000);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(7000);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Roads, CloseDuringTheWaitsTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "LifeTimeOver" : "CloseButton";
});

TEST_F(ConnectionTest, ConnectStartsTheReLoginAndShowsIt) {
  CKavelinDlg& window = OpenConnected();
  g_lpApp->m_bConnected = 0;
  window.SetButtonState(IDC_CONNECT, 1);
  // The re-login finds no server here; it is only started.
  environment.SetWebPort(1);
  window.OnCommand(IDC_CONNECT);
  EXPECT_FALSE(window.IsWaiting());
  EXPECT_EQ(window.StatusText(), "CONNECT!!");
  EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 0);
  EXPECT_TRUE(g_lpApp->h_ReLoginThread != nullptr);
}

// CONNECT asks the port to start the re-login; the window shows it only when it started.
TEST_F(ConnectionTest, ConnectShowsTheConnectTextOnlyWhenThePortStartedTheReLogin) {
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started ? "started" : "refused");
    int connects = 0;
    m_engine.connect = [&] {
      ++connects;
      return started;
    };
    CKavelinDlg& window = OpenConnected();
    g_lpApp->m_bConnected = 0;
    window.SetButtonState(IDC_CONNECT, 1);
    window.ShowStatusText("before");
    window.OnCommand(IDC_CONNECT);
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(window.IsWaiting());
    EXPECT_EQ(window.StatusText(), started ? "CONNECT!!" : "before");
    EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), started ? 0 : 1);
    m_window.reset();
  }
}

TEST_F(ConnectionTest, ReconnectPausesThenDisconnectsAndConnects) {
  platform::testing::ManualClock clock(41500);  // a pause of 41500 % 2000 = 1500 ms
  app::SetClock(&clock);
  CKavelinDlg& window = OpenConnected();
  MakeEngineEvents();
  environment.SetWebPort(1);  // the new re-login finds no server; it is only started
  platform::PostMessage(window.Handle(), WM_RECONNECT, 0, 0);
  ProcessEvents();
  EXPECT_TRUE(window.IsWaiting());
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(1499);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  EXPECT_EQ(window.StatusText(), "Start to get image!!");
  // A second reconnect meanwhile is ignored.
  platform::PostMessage(window.Handle(), WM_RECONNECT, 0, 0);
  ProcessEvents();
  clock.Advance(1);
  ASSERT_TRUE(
      fakes::WaitUntil([&] { return !window.IsWaiting() && window.StatusText() == "CONNECT!!"; }));
  EXPECT_EQ(window.Button(IDC_CONNECT)->CurrentState(), 0);
  EXPECT_TRUE(g_lpApp->h_ReLoginThread != nullptr);
  ProcessEvents();
  EXPECT_FALSE(window.IsWaiting());
  // The re-login waits on this test's clock: it ends before the clock goes.
  StopReLoginStandIn();
}

TEST_F(ConnectionTest, AvSwitchCyclesStopsTheOldStreamsAndReportsTheLoss) {
  CKavelinDlg& window = OpenConnected({.avOption = 1});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 2);
  struct Step {
    std::uint8_t next;
    bool video;
    bool audio;
    int face;
  };
  const Step steps[] = {{3, true, false, 0}, {2, true, true, 1}, {1, false, true, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(int{s.next});
    // The receivers answer at once; the kernel has taken the last report.
    app.ReceiverResetDoneImageEvent->Set();
    app.ReceiverResetDoneAudioEvent->Set();
    app.h_NotifyMessageTriggerEvent->Reset();
    app.KernelMessageCode = 0;
    app.m_bAvSwitched = 0;
    Press(IDC_AV_SWITCH);
    EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, s.next);
    EXPECT_EQ(app.m_bAvSwitched, 1u);
    ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
    EXPECT_EQ(app.NotifyGetJPEGImageThreadResetEvent->Wait(0), s.video);
    EXPECT_EQ(app.NotifyGetAudioThreadResetEvent->Wait(0), s.audio);
    EXPECT_EQ(app.KernelMessageCode, kKernelConnectionLost);
    ASSERT_TRUE(app.h_KernelMessageSemaphore->Wait(0));
    app.h_FeedBackMessageTriggerSemaphore->Release();
    EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), s.face);
    app.ReceiverResetDoneImageEvent->Reset();
    app.ReceiverResetDoneAudioEvent->Reset();
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ConnectionTest, AvSwitchRefusalsKeepTheOptionAndTheFace) {
  CKavelinDlg& window = OpenConnected({.avOption = 3});
  CAppData& app = *g_lpApp;
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 0);
  StartUserRecorder();
  std::string path = m_folder.Dir();
  ASSERT_TRUE(app.m_UserRecord.OpenRecordFile(path, 4));
  Press(IDC_AV_SWITCH);
  ASSERT_TRUE(fakes::StopRecordAwaited(app.m_UserRecord));
  app.m_bConnected = 0;
  Press(IDC_AV_SWITCH);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Recording is running now, can't switch AV option.", Text(4085)}));
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 3);
  EXPECT_EQ(app.m_bAvSwitched, 0u);
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 0);
  EXPECT_FALSE(window.IsWaiting());
}

// AV SWITCH out of audio only, when the last stream reply gave a picture the window cannot show
// in the session's format (a size above the decoder's or one its layouts do not know): the box
// says why, and the session stays audio only: the option, the face, the receivers and the
// kernel's mailbox are as before the press. A picture that fits then switches.
TEST_F(ConnectionTest, AvSwitchToAPictureTheWindowCannotShowIsRefusedWhileTheSessionRuns) {
  CKavelinDlg& window = OpenConnected({.avOption = 2});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.ReceiverResetDoneAudioEvent->Set();
  const auto reply = [&](std::uint8_t format, std::uint16_t width, std::uint16_t height) {
    app.m_byVideoFormat = format;
    app.m_wStreamJpegWidth = app.m_wStreamMpeg4Width = width;
    app.m_wStreamJpegHeight = app.m_wStreamMpeg4Height = height;
  };
  struct Case {
    std::uint8_t format;
    std::uint16_t width;
    std::uint16_t height;
  };
  const Case refused[] = {{0, 1280, 720}, {4, 1280, 720}, {0, 800, 600}, {4, 712, 568}, {4, 0, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::to_string(c.format) + ": " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    reply(c.format, c.width, c.height);
    const std::size_t before = Messages().size();
    ASSERT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 1);
    Press(IDC_AV_SWITCH);
    EXPECT_FALSE(window.IsWaiting());
    const std::vector<std::string> told = Messages();
    ASSERT_EQ(told.size(), before + 1);
    EXPECT_EQ(told.back(), "The video server sends a picture of " + std::to_string(c.width) +
                               "\u00A0x\u00A0" + std::to_string(c.height) +
                               ", which this program cannot show. The session stays audio only.");
    EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 2);
    EXPECT_EQ(app.m_bAvSwitched, 0u);
    EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 1);
    EXPECT_FALSE(app.NotifyGetAudioThreadResetEvent->Wait(0));
    EXPECT_EQ(app.KernelMessageCode, 0u);
  }
  // The face of the option that stays shows while the box is up.
  struct FaceAtTheBox final : platform::IMessageBox {
    explicit FaceAtTheBox(CVtxButton& button) : button(button) {}
    int Show(std::string_view, std::string_view, std::uint32_t) override {
      faces.push_back(button.CurrentState());
      return platform::IDOK;
    }
    CVtxButton& button;
    std::vector<int> faces;
  };
  {
    auto faceBox = std::make_shared<FaceAtTheBox>(*window.Button(IDC_AV_SWITCH));
    const platform::testing::ScopedMessageBox scoped(faceBox);
    Press(IDC_AV_SWITCH);
    EXPECT_EQ(faceBox->faces, std::vector<int>{1});
  }
  reply(4, 704, 576);
  const std::size_t before = Messages().size();
  Press(IDC_AV_SWITCH);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(Messages().size(), before);
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 1);
  EXPECT_EQ(app.m_byAvSwitchedFrom, 2);
  EXPECT_EQ(app.m_bAvSwitched, 1u);
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 2);
  EXPECT_TRUE(app.NotifyGetAudioThreadResetEvent->Wait(0));
  EXPECT_EQ(app.KernelMessageCode, kKernelConnectionLost);
}

// The re-login of a switch went back to the option the switch started from: the button shows
// that option again, and the box says why.
TEST_F(ConnectionTest, AvSwitchGivenUpByItsReLoginShowsTheOptionBackAndSaysWhy) {
  CKavelinDlg& window = OpenConnected({.avOption = 1});
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 2);
  g_lpApp->m_SettingINI.m_byAvSwitchOption = 2;
  platform::PostMessage(window.Handle(), WM_AVSWITCHREFUSED, 1280, 720);
  ProcessEvents();
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 1);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                "The video server sends a picture of 1280\u00A0x\u00A0720, which this program "
                "cannot show. The session stays audio only."}));
}

// The stream brings pictures the window cannot show (pictures of another size than announced,
// or larger than the client takes): a session that asks for video goes on audio only as an AV
// SWITCH to audio only takes it there (the video receivers stop and the re-login is asked for,
// the window's layout kept), the face shows audio only, and the box says why. The option chosen
// stays the one saved, unless an AV SWITCH whose session has shown no picture led there: the
// switch is undone, the option chosen before it saved.
struct PicturesCase {
  const char* name;
  std::uint8_t option;
  std::uint8_t switchedFrom;  // the option the switch that led to the session started from
  std::uint8_t chosenBefore;  // the option chosen before that switch
  std::uint32_t shown;        // pictures the session has shown
  std::uint8_t chosen;        // the option chosen afterwards
};

class PicturesTheWindowCannotShowTest : public ConnectionTest,
                                        public ::testing::WithParamInterface<PicturesCase> {};

TEST_P(PicturesTheWindowCannotShowTest, MakeTheSessionAudioOnly) {
  const PicturesCase& c = GetParam();
  CKavelinDlg& window = OpenConnected({.avOption = c.option});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.ReceiverResetDoneImageEvent->Set();
  app.ReceiverResetDoneAudioEvent->Set();
  app.m_byAvSwitchedFrom = c.switchedFrom;
  app.m_byAvSwitchedFromChosen = c.chosenBefore;
  app.m_dwDisplayedFrames = c.shown;
  // A SNAPSHOT pressed while the pictures had not shown yet: the audio-only session serves it
  // never, and a later session's picture is not the one asked for.
  app.m_bSnapshotRequest = 1;
  platform::PostMessage(window.Handle(), WM_PICTURESIZEDIFFERS, PackPictureSize(800, 600),
                        static_cast<platform::LParam>(PackPictureSize(352, 288)));
  ProcessEvents();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(app.m_bSnapshotRequest, 0u);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "The video server sends a picture of 800\u00A0x\u00A0600 instead of "
                            "the 352\u00A0x\u00A0288 it announced, which this program cannot "
                            "show. The session is audio only."}));
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 2);
  EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), c.chosen);
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 1);
  EXPECT_EQ(app.m_bAvSwitched, 1u);
  EXPECT_EQ(app.m_byAvSwitchedFrom, 0);
  EXPECT_TRUE(app.NotifyGetJPEGImageThreadResetEvent->Wait(0));
  EXPECT_EQ(app.NotifyGetAudioThreadResetEvent->Wait(0), c.option == 3);
  EXPECT_EQ(app.KernelMessageCode, kKernelConnectionLost);
  EXPECT_TRUE(window.isVisible());

  // Told again (a picture too large among them, or the same told late): the session no longer
  // asks for video, nothing more happens.
  app.KernelMessageCode = 0;
  platform::PostMessage(window.Handle(), WM_PICTURETOOLARGE, 1920, 1080);
  ProcessEvents();
  EXPECT_FALSE(window.IsWaiting());
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(app.KernelMessageCode, 0u);
  EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PicturesTheWindowCannotShowTest,
    ::testing::Values(PicturesCase{"Video", 1, 0, 0, 0, 1},
                      PicturesCase{"VideoAndAudio", 3, 0, 0, 0, 3},
                      PicturesCase{"SwitchOutOfAudioOnly", 1, 2, 2, 0, 2},
                      PicturesCase{"SwitchOfASessionAudioOnlyForItsPictures", 1, 2, 3, 0, 3},
                      PicturesCase{"SwitchWhoseSessionShowedPictures", 1, 2, 2, 25, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture too large told while a long wait (here DISCONNECT's) changes the session anyway:
// nothing happens, nothing is said.
TEST_F(ConnectionTest, PicturesTheWindowCannotShowToldDuringALongWaitChangeNothing) {
  CKavelinDlg& window = OpenConnected({.avOption = 1});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.m_bStreamsStarted = 1;
  Press(IDC_CONNECT);
  ASSERT_TRUE(window.IsWaiting());
  platform::PostMessage(window.Handle(), WM_PICTURETOOLARGE, 1280, 720);
  ProcessEvents();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 1);
  app.m_hTerminateDoneEvent->Set();
  app.ReceiverResetDoneImageEvent->Set();
  ASSERT_TRUE(fakes::WaitUntil([&] {
    ProcessEvents();
    return !window.IsWaiting();
  }));
}

// A login went on audio only for a picture the window cannot show: the face shows audio only and
// the box says why. CONNECT after it asks for the option chosen again, its face with it.
TEST_F(ConnectionTest, ALoginThatWentOnAudioOnlySaysWhyAndConnectAsksForTheOptionChosen) {
  std::optional<std::uint8_t> reLoginOption;
  m_engine.connect = [&] {
    reLoginOption = g_lpApp->m_SettingINI.m_byAvSwitchOption.load();
    return true;
  };
  CKavelinDlg& window = OpenConnected({.avOption = 3});
  CAppData& app = *g_lpApp;
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 0);
  app.m_SettingINI.SetAvSwitchOption(2, 3);
  platform::PostMessage(window.Handle(), WM_SESSIONAUDIOONLY, 1280, 720);
  ProcessEvents();
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 1);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "The video server sends a picture of 1280\u00A0x\u00A0720, which "
                            "this program cannot show. The session is audio only."}));
  app.m_bConnected = 0;
  app.m_byAvSwitchedFrom = 2;
  Press(IDC_CONNECT);
  EXPECT_EQ(reLoginOption, std::optional<std::uint8_t>(3));
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 3);
  EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), 3);
  EXPECT_EQ(app.m_byAvSwitchedFrom, 0);
  EXPECT_EQ(window.Button(IDC_AV_SWITCH)->CurrentState(), 0);
}

// AV SWITCH pressed in a session that runs audio only for its pictures, the server's announced
// size now one the window shows: the press is the operator's choice (the option chosen becomes
// the new one), and the option chosen before it is kept for the switch to go back to.
TEST_F(ConnectionTest, AvSwitchInASessionAudioOnlyForItsPicturesIsTheOperatorsChoice) {
  CKavelinDlg& window = OpenConnected({.avOption = 2});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.ReceiverResetDoneAudioEvent->Set();
  app.m_SettingINI.SetAvSwitchOption(2, 3);
  app.m_byVideoFormat = 4;
  app.m_wStreamMpeg4Width = 352;
  app.m_wStreamMpeg4Height = 288;
  Press(IDC_AV_SWITCH);
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 1);
  EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), 1);
  EXPECT_EQ(app.m_byAvSwitchedFrom, 2);
  EXPECT_EQ(app.m_byAvSwitchedFromChosen, 3);
}

// AV SWITCH pressed again (and again) before the switch's session has shown a picture: the
// presses are one switch away from the option chosen before the first, so pictures that turn out
// not to be showable leave that option saved, not one the operator only passed through. A press
// after a switch into audio only, or after the switch's session showed pictures, starts afresh.
struct SwitchesCase {
  const char* name;
  std::uint8_t option;       // the session's and the chosen option at the first press
  int presses;               // in a row, each switch's session showing no picture
  std::uint32_t shownAfter;  // pictures shown by the session before the last press
  std::uint8_t chosen;       // the option saved once the last switch's pictures fail
};

class AvSwitchesUndoneTest : public ConnectionTest,
                             public ::testing::WithParamInterface<SwitchesCase> {};

TEST_P(AvSwitchesUndoneTest, ToTheOptionChosenBeforeTheFirstPictureless) {
  const SwitchesCase& c = GetParam();
  CKavelinDlg& window = OpenConnected({.avOption = c.option});
  CAppData& app = *g_lpApp;
  MakeEngineEvents();
  app.m_byVideoFormat = 4;
  app.m_wStreamMpeg4Width = 352;
  app.m_wStreamMpeg4Height = 288;
  app.m_dwDisplayedFrames = 0;
  for (int press = 1; press <= c.presses; ++press) {
    if (press == c.presses)
      app.m_dwDisplayedFrames = c.shownAfter;
    // The receivers answer at once; the kernel has taken the last report.
    app.ReceiverResetDoneImageEvent->Set();
    app.ReceiverResetDoneAudioEvent->Set();
    app.h_NotifyMessageTriggerEvent->Reset();
    Press(IDC_AV_SWITCH);
    ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
    ASSERT_TRUE(app.h_KernelMessageSemaphore->Wait(0));
    app.h_FeedBackMessageTriggerSemaphore->Release();
    app.m_bAvSwitched = 0;  // the switch's re-login has logged in, before its streams start
  }
  ASSERT_TRUE(AsksForVideo(app.m_SettingINI.m_byAvSwitchOption));
  app.m_dwDisplayedFrames = 0;  // the last switch's session has shown none
  app.ReceiverResetDoneImageEvent->Set();
  app.ReceiverResetDoneAudioEvent->Set();
  platform::PostMessage(window.Handle(), WM_PICTURESIZEDIFFERS, PackPictureSize(704, 576),
                        static_cast<platform::LParam>(PackPictureSize(352, 288)));
  ProcessEvents();
  ASSERT_TRUE(fakes::WaitUntil([&] { return !window.IsWaiting(); }));
  EXPECT_EQ(app.m_SettingINI.m_byAvSwitchOption, 2);
  EXPECT_EQ(app.m_SettingINI.ChosenAvSwitchOption(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, AvSwitchesUndoneTest,
    ::testing::Values(SwitchesCase{"TwoOutOfAudioOnly", 2, 2, 0, 2},          // 2 -> 1 -> 3
                      SwitchesCase{"ThreeOutOfVideo", 1, 3, 0, 2},            // 1 -> 3 -> 2 -> 1
                      SwitchesCase{"PastAudioOnlyStartsAfresh", 3, 2, 0, 2},  // 3 -> 2 -> 1
                      SwitchesCase{"AfterPicturesShowed", 2, 2, 25, 1}),      // 2 -> 1 -> 3
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, RecordStartsAndStopsTheUserRecordWithItsFaceAndTooltip) {
  CKavelinDlg& window = OpenConnected();
  CAppData& app = *g_lpApp;
  StartUserRecorder();
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
  Press(IDC_RECORD);
  EXPECT_TRUE(app.m_UserRecord.HasOpenFile());
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORDING");
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 1);
  // While recording RECORD always stops, connected or not.
  app.m_bConnected = 0;
  Press(IDC_RECORD);
  // The recorder's thread hands the record over to be finished: within the press, or (on a busy
  // machine) a moment later, when its close is told to the window.
  ASSERT_TRUE(fakes::Await("the record handed over and RECORD on its button", [&] {
    return !app.m_UserRecord.HasOpenFile() && window.Button(IDC_RECORD)->CurrentState() == 0;
  }));
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
  // No frame reached the record (no stream runs here): once finished, it leaves no file.
  ASSERT_TRUE(app.m_UserRecord.WaitForFinishes(20000));
  EXPECT_EQ(app.m_UserRecord.FilesFinished(), 1u);
  EXPECT_FALSE(std::filesystem::exists(app.m_UserRecord.LastFileName()));
  // Not recording and not connected.
  Press(IDC_RECORD);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(4085)});
  EXPECT_FALSE(app.m_UserRecord.HasOpenFile());
}

// The engine asks the window, from its own threads, to show the record button as the user
// recorder stands: the re-login does (a record interrupted by the loss stays open through it),
// and so does the recorder when it closed its file by itself (a full disk, a failed write).
TEST_F(ConnectionTest, TheRecordButtonShowsTheRecorderWhenTheEngineAsks) {
  CKavelinDlg& window = OpenConnected();
  CAppData& app = *g_lpApp;
  StartUserRecorder();
  const auto refreshFromAnotherThread = [&] {
    std::thread engine([&] { window.Sink()->RefreshRecordButton(); });
    engine.join();
    ProcessEvents();
  };
  std::string path = app.m_SettingINI.m_strRecordPath;
  ASSERT_TRUE(app.m_UserRecord.OpenRecordFile(path, 4));
  refreshFromAnotherThread();
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 1);
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORDING");
  ASSERT_TRUE(fakes::StopRecordAwaited(app.m_UserRecord));
  refreshFromAnotherThread();
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 0);
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
}

TEST_F(ConnectionTest, RecordRefusesALowDiskAndShowsNoRecordingForAFileThatDidNotOpen) {
  CKavelinDlg& window = OpenConnected();
  CAppData& app = *g_lpApp;
  StartUserRecorder();
  UseDiskSpace(100ull << 20);  // not more than 100 MB
  Press(IDC_RECORD);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(4068)});
  EXPECT_FALSE(app.m_UserRecord.HasOpenFile());

  UseDiskSpace(1ull << 40);
  fakes::TempFolder::Write(m_folder / "plain", "a file, not a folder");
  const std::string notAFolder = (m_folder / "plain" / "records").string() + "/";
  app.m_SettingINI.m_strRecordPath = notAFolder;
  window.SetToolTipText(IDC_RECORD, "RECORDING");
  Press(IDC_RECORD);
  EXPECT_FALSE(app.m_UserRecord.HasOpenFile());
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 0);
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{Text(4068), "Create record file is failed\n" + notAFolder}));

  platform::PostMessage(window.Handle(), WM_RECORDSTARTED, 0, 0);
  ProcessEvents();
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 1);
}

// RECORD into a folder where no file can be created (missing here; a read-only mount by hand)
// tells the operator so, naming the folder, and never as a disk too full though no free space
// can be measured there; RECORD stays off, the trace has the line, and the next press records
// once the folder is there.
TEST_F(ConnectionTest, RecordIntoAFolderItCannotWriteTellsItAndWorksOnceItCan) {
  CKavelinDlg& window = OpenConnected();
  CAppData& app = *g_lpApp;
  StartUserRecorder();
  std::vector<std::string> trace;
  app::SetTraceObserver([&trace](const std::string& line) {
    if (line.find("OnRecord") != std::string::npos)
      trace.push_back(line);
  });
  UseDiskSpace(0);  // nothing to measure on a folder that is not there
  const std::string folder = (m_folder / "gone" / "records").string();
  app.m_SettingINI.m_strRecordPath = folder;
  Press(IDC_RECORD);
  app::SetTraceObserver(nullptr);
  EXPECT_FALSE(app.m_UserRecord.HasOpenFile());
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 0);
  EXPECT_EQ(window.Button(IDC_RECORD)->toolTip(), "RECORD");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Create record file is failed\n" + folder + "/"});
  EXPECT_EQ(box->Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);  // an error box
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], "CKavelinDlg::OnRecord : the record file could not be created in " + folder +
                          " (No such file or directory) \n");

  std::filesystem::create_directories(folder);
  UseDiskSpace(1ull << 40);
  Press(IDC_RECORD);
  EXPECT_TRUE(app.m_UserRecord.HasOpenFile());
  EXPECT_EQ(window.Button(IDC_RECORD)->CurrentState(), 1);
  Press(IDC_RECORD);
  EXPECT_TRUE(fakes::AwaitRecordHandedOver(app.m_UserRecord));
  EXPECT_EQ(Messages().size(), 1u);
}

// A snapshot into a folder where no file can be created is told, naming the folder, with the
// trace line; once the folder is there the next one is saved.
TEST_F(ConnectionTest, ASnapshotIntoAFolderItCannotWriteIsTold) {
  CKavelinDlg& window = OpenConnected({.width = 352, .height = 240, .avOption = 1});
  CAppData& app = *g_lpApp;
  const std::filesystem::path shots = m_folder / "missing" / "shots";
  app.m_SettingINI.m_strSnapshotPath = shots.string();
  auto picture = CodedPicture(352, 240);
  std::vector<std::string> trace;
  app::SetTraceObserver([&trace](const std::string& line) {
    if (line.find("snapshot") != std::string::npos)
      trace.push_back(line);
  });
  Hand(picture);
  Press(IDC_SNAPSHOT);
  std::thread([&] { window.ShowImage(); }).join();
  app::SetTraceObserver(nullptr);
  EXPECT_EQ(app.m_bSnapshotRequest, 0u);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Create snapshot file is failed\n" + shots.string() + "/"});
  EXPECT_EQ(box->Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);  // an error box
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], "CKavelinDlg::ShowImage : the snapshot file could not be created in " +
                          shots.string() + "/ (No such file or directory) \n");

  std::filesystem::create_directories(shots);
  Hand(picture);
  Press(IDC_SNAPSHOT);
  std::thread([&] { window.ShowImage(); }).join();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shots), {}), 1);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(ConnectionTest, SnapshotAsksThePainterForABitmap) {
  CKavelinDlg& window = OpenConnected({.width = 352, .height = 240, .avOption = 2});
  CAppData& app = *g_lpApp;
  app.m_bConnected = 0;
  Press(IDC_SNAPSHOT);  // audio only: refused even without a connection
  app.m_SettingINI.m_byAvSwitchOption = 1;
  Press(IDC_SNAPSHOT);
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(4100), Text(4085)}));
  EXPECT_EQ(app.m_bSnapshotRequest, 0u);

  const std::filesystem::path shots = m_folder / "shots";
  std::filesystem::create_directories(shots);
  app.m_SettingINI.m_strSnapshotPath = shots.string() + "/";
  auto picture = CodedPicture(352, 240);
  Hand(picture);
  Press(IDC_SNAPSHOT);
  EXPECT_EQ(app.m_bSnapshotRequest, 1u);
  std::thread kernel([&] { window.ShowImage(); });
  kernel.join();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(shots))
    files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].extension(), ".bmp");
  EXPECT_EQ(QImage(QString::fromStdString(files[0].string())).size(), QSize(352, 240));
}

// A snapshot request the lost streams took with them is told as a press made without a
// connection is (the engine calls this from its kernel thread).
TEST_F(ConnectionTest, ASnapshotTheLossDroppedIsToldToTheOperator) {
  CKavelinDlg& window = OpenConnected({.width = 352, .height = 240, .avOption = 1});
  std::thread kernel([&] { window.Sink()->SnapshotNotTaken(); });
  kernel.join();
  ProcessEvents();
  EXPECT_EQ(Messages(), (std::vector<std::string>{Text(4085)}));
}

// A sound device that keeps its blocks queued and counts the devices open at once.
class CountingAudioOut final : public platform::IAudioOut {
 public:
  static inline std::atomic<int> s_open{0};
  static inline std::atomic<int> s_opened{0};
  platform::AudioResult Open(const platform::PcmFormat&, DoneCallback) override {
    if (!m_open.exchange(true)) {
      ++s_open;
      ++s_opened;
    }
    return platform::AudioResult::NoError;
  }
  platform::AudioResult Prepare(platform::AudioBlock&) override {
    return platform::AudioResult::NoError;
  }
  platform::AudioResult Unprepare(platform::AudioBlock&) override {
    return platform::AudioResult::NoError;
  }
  platform::AudioResult Write(platform::AudioBlock&) override {
    return platform::AudioResult::NoError;
  }
  platform::AudioResult Reset() override { return platform::AudioResult::NoError; }
  platform::AudioResult Close() override {
    if (m_open.exchange(false))
      --s_open;
    return platform::AudioResult::NoError;
  }
  bool IsOpen() const override { return m_open.load(); }

 private:
  std::atomic<bool> m_open{false};
};

class AlarmSoundTest : public ConnectionTest {
 protected:
  CKavelinDlg& OpenWithSound() {
    CountingAudioOut::s_open = 0;
    CountingAudioOut::s_opened = 0;
    platform::SetAudioOutFactory([] { return std::make_unique<CountingAudioOut>(); });
    // Half a second of 8 kHz 16-bit mono.
    std::string wav = "RIFF";
    const auto put32 = [&wav](std::uint32_t v) {
      for (int i = 0; i < 4; ++i)
        wav.push_back(static_cast<char>(v >> (8 * i)));
    };
    const std::uint32_t samples = 8000;
    put32(36 + samples);
    wav += "WAVEfmt ";
    put32(16);
    wav += std::string("\x01\x00\x01\x00", 4);
    put32(8000);
    put32(16000);
    wav += std::string("\x02\x00\x10\x00", 4);
    wav += "data";
    put32(samples);
    wav += std::string(samples, '\x10');
    fakes::TempFolder::Write(m_folder / "alarm.wav", wav);
    CKavelinDlg& window = OpenConnected();
    g_lpApp->m_bConnected = 0;
    return window;
  }
  void Alarm(platform::LParam lParam) {
    platform::PostMessage(m_window->Handle(), WM_ALARMSTATE, 0, lParam);
    ProcessEvents();
  }
};

// The alarm's start and end reach the sound only through the window's port.
TEST_F(ConnectionTest, AlarmMessagesStartAndStopTheSoundThroughThePort) {
  std::vector<std::string> calls;
  m_engine.startAlarmSound = [&] {
    calls.push_back("start");
    return true;
  };
  m_engine.stopAlarmSound = [&] { calls.push_back("stop"); };
  m_engine.silenceAlarmSound = [&] { calls.push_back("silence"); };
  CKavelinDlg& window = OpenConnected();
  for (const platform::LParam state : {kAlarmStateOn, kAlarmStateOff, kAlarmStateOn})
    platform::PostMessage(window.Handle(), WM_ALARMSTATE, 0, state);
  ProcessEvents();
  // A left press anywhere in the window silences the sound; a right press does not.
  QTest::mouseClick(window.Button(IDC_SNAPSHOT), Qt::RightButton);
  QTest::mouseClick(window.Button(IDC_SNAPSHOT), Qt::LeftButton);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "start", "silence"}));
}

TEST_F(AlarmSoundTest, TwoAlarmsInARowLeaveOneSoundThreadAndTheEndStopsIt) {
  OpenWithSound();
  CAppData& app = *g_lpApp;
  Alarm(kAlarmStateOn);
  ASSERT_TRUE(fakes::WaitUntil([] { return CountingAudioOut::s_opened == 1; }));
  EXPECT_EQ(app.m_bAlarmWavPending, 1u);
  Alarm(kAlarmStateOn);
  ASSERT_TRUE(fakes::WaitUntil([] { return CountingAudioOut::s_opened == 2; }));
  // The first thread had ended (and closed its device) before the second one began.
  EXPECT_EQ(CountingAudioOut::s_open, 1);
  EXPECT_TRUE(app::EngineThreadRunning(app.h_PlayAudioWavThread));
  Alarm(kAlarmStateOff);
  EXPECT_EQ(app.m_bAlarmWavPending, 0u);
  EXPECT_FALSE(app::EngineThreadRunning(app.h_PlayAudioWavThread));
  EXPECT_EQ(CountingAudioOut::s_open, 0);
  // A missing sound file plays nothing.
  std::filesystem::remove(m_folder / "alarm.wav");
  Alarm(kAlarmStateOn);
  EXPECT_EQ(app.m_bAlarmWavPending, 0u);
  EXPECT_EQ(CountingAudioOut::s_opened, 2);
}

TEST_F(AlarmSoundTest, ALeftClickSilencesTheAlarmAndStillReachesTheButton) {
  CKavelinDlg& window = OpenWithSound();
  CAppData& app = *g_lpApp;
  Alarm(kAlarmStateOn);
  ASSERT_TRUE(fakes::WaitUntil([] { return CountingAudioOut::s_open == 1; }));
  QTest::mouseClick(window.Button(IDC_SNAPSHOT), Qt::LeftButton);
  EXPECT_EQ(app.m_bAlarmWavPending, 0u);
  EXPECT_EQ(Messages(), std::vector<std::string>{Text(4085)});
  // The sound thread ends by itself.
  ASSERT_TRUE(fakes::WaitUntil([] { return CountingAudioOut::s_open == 0; }));
}

}  // namespace
}  // namespace main_window_test
