// TERM, HUP and INT end the program as Close ends it, through the program's own start-up
// (RunKavelin: the real main window, the login window without a window or the real one) against
// the fake servers: the signal is raised in the test's own process while the program catches it.
// The user record is finished, Setting.ini is written, the device is told the session ends, and
// RunKavelin hands back the signal, for the process to end by it.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/app_seams.h"
#include "app/relogin_thread.h"
#include "fakes/await.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "media/compose.h"
#include "media/record/recorder.h"
#include "media/record/vs4_format.h"
#include "platform/disk_sync.h"
#include "platform/end_signals.h"
#include "platform/message_box.h"
#include "platform/testing/manual_clock.h"
#include "program_seams_test.h"
#include "ui/login/login_dialog.h"
#include "ui/main/kavelin_dlg.h"
#include "ui/main/kavelin_main_window.h"
#include "ui/main/main_window_engine.h"
#include "ui/run_kavelin.h"

namespace main_window_test {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Where the program is when the signal comes.
enum class Scene {
  kRecording,   // a user record runs
  kMessageBox,  // a user record runs and a message box is open over the main window
  kReLogin,     // a user record was running when the server went; the re-login waits
  // A user record was running when the server's stream ended; the re-login's login is accepted
  // and its stream request waits.
  kSlowStreamRequest,
};

struct Case {
  int signal;
  Scene scene;
  const char* name;
};

void NoAction(int) {}

// The fake servers, the settings file and the program run by RunKavelin, with a step every
// 20 ms from the windows' loops. Until the program catches the end signals (and after it gives
// them back), a signal raised here does nothing: it never ends the test program.
class EndSignalRun : public ProgramSeamsTest<::testing::Test> {
 protected:
  EndSignalRun() : ProgramSeamsTest(QRect(0, 0, 1280, 800)) {}

  void SetUp() override {
    ProgramSeamsTest::SetUp();
    struct sigaction none {};
    none.sa_handler = NoAction;
    sigemptyset(&none.sa_mask);
    for (std::size_t i = 0; i < platform::kEndSignals.size(); ++i) {
      ::sigaction(platform::kEndSignals[i], nullptr, &m_saved[i]);
      ::sigaction(platform::kEndSignals[i], &none, nullptr);
    }
    const auto clip = fakes::Mpeg4Clip(fakes::ReadFile(MEDIA_TEST_DATA_DIR "/clip_176x144.m4v"));
    ASSERT_FALSE(clip.empty());
    m_stream.SetVideoClip(clip);
    m_stream.SetFrameInterval(20ms);
    m_stream.SetLoops(1000);
    m_streamReply =
        "VIDEO-FORMAT=4;USER-LEVEL=30;LIFE-TIME=-1;DEVICE-ID0=1;DEVICE-TYPE0=2;BAUD-RATE0=9600;"
        "MPEG4-WIDTH=176;MPEG4-HEIGHT=144;JPEG-WIDTH=352;JPEG-HEIGHT=288;STREAM-PORT=" +
        std::to_string(m_stream.Port()) + ";";
    m_web.SetStreamReply(m_streamReply);
    fakes::TempFolder::Write(
        m_folder / "Setting.ini",
        "[ZRC604]\nServer Name=127.0.0.1\nServerPort=" + std::to_string(m_web.WebPort()) +
            "\nAvSwitch Option=1\nDecode Type=4\nTransmission Type=1\n");
  }
  void TearDown() override {
    for (std::size_t i = 0; i < platform::kEndSignals.size(); ++i)
      ::sigaction(platform::kEndSignals[i], &m_saved[i], nullptr);
    ProgramSeamsTest::TearDown();
  }

  // Runs the program with `step` called every 20 ms until it returns true; after 60 s every
  // window is closed as an operator would (the test then fails on what it expects). Returns the
  // signal RunKavelin handed back. The end's bound counts on m_boundClock, which only a test
  // moves; past it the process is not ended: m_cut takes the signal and m_onCut is called.
  int Run(ui::KavelinWindows windows, const std::function<bool()>& step) {
    const auto deadline = SteadyClock::now() + 60s;
    bool stepping = true;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (stepping)
        stepping = !step();
      if (SteadyClock::now() < deadline)
        return;
      m_timedOut = true;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<CKavelinDlg*>(widget); main && main->isVisible())
          platform::PostMessage(main->Handle(), WM_LIFETIMEUP, 0, 0);
        else if (auto* ours = qobject_cast<ui::UiDialog*>(widget); ours && ours->isVisible())
          ours->EndDialog(ui::IDCANCEL);
        else if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
          dialog->reject();
      }
    });
    timer.start();
    static char name[] = "kavelin";
    static char* argv[] = {name, nullptr};
    int endingSignal = 0;
    ui::RunKavelin(1, argv, windows, &endingSignal,
                   ui::EndBoundParts{&m_boundClock, [this](int signal) {
                                       m_cut = signal;
                                       if (m_onCut)
                                         m_onCut();
                                     }});
    m_ended = SteadyClock::now();
    return endingSignal;
  }

  void Raise(int signal) {
    m_raised = SteadyClock::now();
    ASSERT_EQ(::kill(::getpid(), signal), 0);
  }
  double SecondsToTheEnd() const {
    return std::chrono::duration<double>(m_ended - m_raised).count();
  }

  // The re-login's login waits (the server is gone) until the test lets it go; the stream
  // requests are counted. Made before the servers and gone after them: a server's thread may
  // still look at them as it ends.
  std::atomic<int> m_logins{0};
  std::atomic<bool> m_releaseLogin{false};
  std::atomic<int> m_streamRequests{0};
  std::string m_streamReply;
  fakes::FakeStreamServer m_stream;
  fakes::FakeVideoServer m_web;
  bool m_timedOut = false;
  platform::testing::ManualClock m_boundClock;
  std::atomic<int> m_cut{0};
  std::function<void()> m_onCut;

 private:
  std::array<struct sigaction, platform::kEndSignals.size()> m_saved{};
  SteadyClock::time_point m_raised{};
  SteadyClock::time_point m_ended{};
};

class EndSignalTest : public EndSignalRun, public ::testing::WithParamInterface<Case> {};

CKavelinDlg* VisibleMainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<CKavelinDlg*>(widget); main && main->isVisible())
      return main;
  }
  return nullptr;
}

TEST_P(EndSignalTest, TheSignalEndsTheProgramAsCloseEndsIt) {
  const Case c = GetParam();
  m_web.NumberSessions();
  m_web.SetLoginCheck([this, c](const std::string&, const std::string&) {
    if (++m_logins == 2 && c.scene == Scene::kReLogin)
      fakes::WaitUntil([this] { return m_releaseLogin.load(); });
    return true;
  });
  if (c.scene == Scene::kSlowStreamRequest) {
    m_web.SetHandler("/RequestStream.cgi", [this](const fakes::RecordedRequest&) {
      fakes::FakeReply answer = fakes::FakeReply::Text(m_streamReply);
      if (++m_streamRequests > 1)
        answer.delay = 30s;
      return answer;
    });
  }
  enum class Phase { kPicture, kBegun, kRecording, kWaiting, kDone } phase = Phase::kPicture;
  std::uint32_t framesAtRecord = 0;
  std::string recordFile;
  const std::filesystem::path settings = m_folder / "Setting.ini";
  const int signal = Run(ui::KavelinWindows{m_login, nullptr}, [&] {
    CKavelinDlg* window = VisibleMainWindow();
    if (window == nullptr && phase != Phase::kWaiting)
      return false;
    switch (phase) {
      case Phase::kPicture:
        if (g_lpApp->m_dwDisplayedFrames.load() > 5) {
          QTest::mouseClick(window->Button(mainwin::IDC_RECORD), Qt::LeftButton);
          recordFile = g_lpApp->m_UserRecord.LastFileName();
          phase = Phase::kBegun;
        }
        return false;
      case Phase::kBegun:
        // The recorder's thread has begun the record: every frame filed from now on is in it.
        if (!g_lpApp->m_UserRecord.IsRecording())
          return false;
        framesAtRecord = g_lpApp->m_dwDisplayedFrames.load();
        phase = Phase::kRecording;
        return false;
      case Phase::kRecording:
        // A picture shown was filed before it, at most a decoded ring ahead: 30 frames shown
        // beyond that ring were filed into the record.
        if (g_lpApp->m_dwDisplayedFrames.load() < framesAtRecord + kDecodedRingSlots + 30)
          return false;
        // Start-up read the settings file long ago; the end writes it again.
        std::filesystem::remove(settings);
        if (c.scene == Scene::kMessageBox)
          QTimer::singleShot(0, [] { platform::ShowMessageBox("A box left open"); });
        if (c.scene == Scene::kReLogin || c.scene == Scene::kSlowStreamRequest) {
          // A session longer than a short one: the re-login logs in at once.
          g_lpApp->m_dwSessionStartTick = g_lpApp->m_dwSessionStartTick.load() - kShortSessionMs;
          m_stream.EndStreams();
        }
        phase = Phase::kWaiting;
        return false;
      case Phase::kWaiting: {
        const bool ready =
            c.scene == Scene::kRecording ||
            (c.scene == Scene::kMessageBox &&
             qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) ||
            (c.scene == Scene::kReLogin && m_logins.load() == 2) ||
            (c.scene == Scene::kSlowStreamRequest && m_streamRequests.load() == 2);
        if (!ready)
          return false;
        Raise(c.signal);
        phase = Phase::kDone;
        return true;
      }
      case Phase::kDone:
        return true;
    }
    return true;
  });
  m_releaseLogin = true;
  EXPECT_FALSE(m_timedOut);
  EXPECT_EQ(phase, Phase::kDone);
  EXPECT_EQ(signal, c.signal);
  EXPECT_EQ(m_cut.load(), 0);
  EXPECT_LT(SecondsToTheEnd(), 20.0);
  RecordProperty("seconds_to_the_end", std::to_string(SecondsToTheEnd()));
  EXPECT_EQ(m_login->Runs(), 1);

  // The record is finished: it reads back whole.
  ASSERT_FALSE(recordFile.empty());
  std::ifstream in(recordFile, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  Vs4ReadError error{};
  const auto record = ReadVs4(bytes, &error);
  ASSERT_TRUE(record) << recordFile << ": " << Vs4ReadErrorName(error);
  EXPECT_GT(record->frames.size(), 20u);
  // The settings are written.
  EXPECT_TRUE(std::filesystem::exists(settings));
  // The device was told the session ends (the fake server takes the datagram on its own thread).
  EXPECT_TRUE(fakes::Await("the datagram that tells the device the session ends", [this] {
    const auto datagrams = m_web.Datagrams();
    return std::ranges::any_of(datagrams, [](const std::string& datagram) {
      return datagram.find("Connection: Close\r\n") != std::string::npos;
    });
  }));
  // So was the session of a re-login the signal cut short after its login.
  if (c.scene == Scene::kSlowStreamRequest) {
    EXPECT_EQ(m_web.Sessions().opened, 2u);
    EXPECT_TRUE(m_web.WaitForSessionsEnded(2, 20s));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndSignalTest,
    ::testing::Values(Case{SIGTERM, Scene::kRecording, "TermDuringARecord"},
                      Case{SIGHUP, Scene::kRecording, "HupDuringARecord"},
                      Case{SIGINT, Scene::kRecording, "IntDuringARecord"},
                      Case{SIGTERM, Scene::kMessageBox, "TermWithAMessageBoxOpen"},
                      Case{SIGTERM, Scene::kReLogin, "TermWhileTheReLoginWaits"},
                      Case{SIGTERM, Scene::kSlowStreamRequest, "TermDuringASlowStreamRequest"},
                      Case{SIGHUP, Scene::kSlowStreamRequest, "HupDuringASlowStreamRequest"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A TERM on a program whose end does not come (here the main window's stop of the recorders is
// held, as by a lock another process keeps): the end is cut 10 s of the bound's clock after the
// signal, not a moment earlier, by that signal, and the trace says so. (The test's cut lets the
// held stop go, so the program then ends as it would have.)
TEST_F(EndSignalRun, AnEndThatDoesNotComeIsCutTenSecondsAfterTheSignal) {
  std::atomic<bool> held{false};
  std::atomic<bool> letGo{false};
  m_onCut = [&letGo] { letGo = true; };
  const auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = SteadyClock::now() + 20s;
    while (!done() && SteadyClock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    return done();
  };
  ports::MainWindowEngine engine = ports::MainWindowEngine::Defaults();
  engine.stopRecorders = [stop = engine.stopRecorders, &held, &letGo, waitFor] {
    held = true;
    waitFor([&letGo] { return letGo.load(); });
    stop();
  };
  std::mutex linesLock;
  std::vector<std::string> lines;
  app::SetTraceObserver([&](const std::string& line) {
    const std::lock_guard lock(linesLock);
    lines.push_back(line);
  });
  int cutEarly = -1;
  std::thread mover([&] {
    if (!waitFor([&held] { return held.load(); }) || !m_boundClock.WaitForWaiters(1)) {
      letGo = true;
      return;
    }
    m_boundClock.Advance(platform::kEndBoundMs - 1);
    if (m_boundClock.WaitForWaiters(1))
      cutEarly = m_cut.load();
    m_boundClock.Advance(1);
    if (!waitFor([this] { return m_cut.load() != 0; }))
      letGo = true;
  });
  const int signal =
      Run(ui::KavelinWindows{m_login,
                             ui::MakeKavelinMainWindow(engine, ports::SysConfEngine::Defaults())},
          [&] {
            if (VisibleMainWindow() == nullptr || g_lpApp->m_dwDisplayedFrames.load() < 5)
              return false;
            Raise(SIGTERM);
            return true;
          });
  mover.join();
  app::SetTraceObserver(nullptr);
  EXPECT_TRUE(held.load());
  EXPECT_EQ(cutEarly, 0);
  EXPECT_EQ(m_cut.load(), SIGTERM);
  EXPECT_EQ(signal, SIGTERM);
  const std::lock_guard lock(linesLock);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.rfind(
                                       "RunKavelin : the program did not end within 10 s "
                                       "of signal 15",
                                       0) == 0;
                          }),
            1);
}

// The end on a slow disk (a network share, a USB disk): it does one sync at a time, each longer
// than half the end's bound, so that of the syncs the end asks for, the first alone is done when
// the bound cuts it. A record by hand and an alarm record are open when TERM comes. The settings
// are saved before anything waits for a record's, the alarm list's or the session's end: at the
// cut, Setting.ini holds this session's values. (The cut here lets the held syncs go, and the
// program then ends as it would have; what a real cut leaves unfinished the next start finishes.)
TEST_F(EndSignalRun, ASlowDiskLosesNoSettingsWhenTheBoundCutsTheEnd) {
  m_stream.SetAlarmSpans({{0, 1000000}});
  std::atomic<bool> raised{false};
  std::atomic<int> syncsAfterSignal{0};
  std::atomic<int> held{0};
  platform::Event letGo(platform::ResetMode::Manual);
  struct SyncCallGuard {
    ~SyncCallGuard() { platform::SetSyncCall({}); }
  } restoreSyncs;
  platform::SetSyncCall([&](int fd, platform::SyncKind kind) {
    if (raised.load() && ++syncsAfterSignal > 1) {
      ++held;  // the disk is still on the first
      letGo.Wait();
    }
    return kind == platform::SyncKind::kData ? ::fdatasync(fd) : ::fsync(fd);
  });
  const std::filesystem::path settings = m_folder / "Setting.ini";
  std::optional<std::string> settingsAtCut;
  m_onCut = [&] {
    if (std::filesystem::exists(settings))
      settingsAtCut = fakes::TempFolder::Read(settings);
    letGo.Set();
  };
  std::thread mover([&] {
    const bool stuck = fakes::WaitUntil([&] { return held.load() > 0; }, 60s);
    if (!stuck || !m_boundClock.WaitForWaiters(1)) {
      letGo.Set();
      return;
    }
    m_boundClock.Advance(platform::kEndBoundMs);
  });
  enum class Phase { kPicture, kRecording, kDone } phase = Phase::kPicture;
  std::uint32_t framesAtRecord = 0;
  const int signal = Run(ui::KavelinWindows{m_login, nullptr}, [&] {
    CKavelinDlg* window = VisibleMainWindow();
    if (window == nullptr)
      return false;
    if (phase == Phase::kPicture) {
      if (g_lpApp->m_dwDisplayedFrames.load() <= 5 || !g_lpApp->m_AlarmRecord.IsRecording())
        return false;
      QTest::mouseClick(window->Button(mainwin::IDC_RECORD), Qt::LeftButton);
      framesAtRecord = g_lpApp->m_dwDisplayedFrames.load();
      phase = Phase::kRecording;
      return false;
    }
    if (g_lpApp->m_dwDisplayedFrames.load() < framesAtRecord + 30)
      return false;
    EXPECT_TRUE(g_lpApp->m_UserRecord.IsRecording());
    EXPECT_TRUE(g_lpApp->m_AlarmRecord.IsRecording());
    // Start-up read the settings file long ago; the end writes it again.
    std::filesystem::remove(settings);
    raised = true;
    Raise(SIGTERM);
    phase = Phase::kDone;
    return true;
  });
  mover.join();
  EXPECT_FALSE(m_timedOut);
  EXPECT_EQ(phase, Phase::kDone);
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(m_cut.load(), SIGTERM);
  ASSERT_TRUE(settingsAtCut.has_value());
  const std::string port = "ServerPort=" + std::to_string(m_web.WebPort());
  const std::size_t at = settingsAtCut->find(port);
  ASSERT_NE(at, std::string::npos) << *settingsAtCut;
  EXPECT_TRUE(at + port.size() == settingsAtCut->size() ||
              std::string("\r\n").find((*settingsAtCut)[at + port.size()]) != std::string::npos)
      << *settingsAtCut;
}

// With the login window only (the program's own), TERM ends the program as the window's Cancel
// does: no login, no main window.
TEST_F(EndSignalRun, TermAtTheLoginWindowEndsTheProgram) {
  bool raised = false;
  const int signal = Run(ui::KavelinWindows{}, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<LoginDialog*>(widget) != nullptr && widget->isVisible() &&
          QApplication::activeModalWidget() == widget) {
        Raise(SIGTERM);
        raised = true;
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(raised);
  EXPECT_FALSE(m_timedOut);
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_LT(SecondsToTheEnd(), 20.0);
  EXPECT_TRUE(m_web.RequestsTo("/Login.cgi").empty());
}

}  // namespace
}  // namespace main_window_test
