// The re-login: the layout a stream size gives, the back-off, the status timeline of a failed
// attempt on a test clock, a refused stream size, a rebuild that does not answer, and a lost
// connection from the fake server taken through terminate, re-login, init and start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "app/program_end.h"
#include "app/relogin_thread.h"
#include "fakes/fake_video_server.h"
#include "fakes/wait_until.h"
#include "lifecycle_fixture.h"
#include "net/cgi_url.h"
#include "net/penta_send_command.h"
#include "platform/testing/manual_clock.h"

namespace lifecycle_test {
namespace {

using fakes::WaitUntil;
using std::chrono::milliseconds;

TEST(StreamLayoutTest, WidthAndHeightGiveResolutionStandardAndSkin) {
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    StreamLayout layout;
  };
  // resolution, standard, skin index, skin A, skin B, skin mode, frame width, frame height
  const Case cases[] = {{704, 576, {1, 2, 2, 3, 3, 2, 704, 576}},
                        {720, 480, {1, 1, 0, 1, 1, 0, 720, 480}},
                        {640, 480, {1, 1, 0, 1, 1, 0, 640, 480}},
                        {352, 288, {2, 2, 3, 2, 2, 3, 352, 288}},
                        {320, 240, {2, 1, 1, 0, 0, 1, 320, 240}},
                        {176, 144, {3, 2, 5, 5, 5, 3, 176, 144}},
                        {176, 112, {3, 1, 4, 4, 4, 1, 176, 112}},
                        // Unknown sizes: the width becomes 320, the height 240.
                        {800, 600, {2, 1, 1, 0, 0, 1, 320, 240}},
                        {0, 0, {2, 1, 1, 0, 0, 1, 320, 240}},
                        // The height decides over the width.
                        {176, 576, {1, 2, 2, 3, 3, 2, 176, 576}},
                        {704, 144, {3, 2, 5, 5, 5, 3, 704, 144}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyStreamSize(c.width, c.height), c.layout) << c.width << "x" << c.height;
  }
}

TEST(ReLoginBackOffTest, GrowsByThreeSecondsEveryTwoThousandFailuresUpToFifty) {
  EXPECT_EQ(ReLoginBackOffMs(0), 3000u);
  EXPECT_EQ(ReLoginBackOffMs(1999), 3000u);
  EXPECT_EQ(ReLoginBackOffMs(2000), 6000u);
  EXPECT_EQ(ReLoginBackOffMs(31999), 48000u);
  EXPECT_EQ(ReLoginBackOffMs(32000), 50000u);
  EXPECT_EQ(ReLoginBackOffMs(std::numeric_limits<std::uint64_t>::max()), 50000u);
}

// Runs ReLoginThread alone against the fake server, on the test clock.
class ReLoginTest : public EngineThreadTest<platform::testing::ManualClock> {
 protected:
  void SetUp() override {
    EngineThreadTest::SetUp();
    BuildDataBlock();
    UseServer(m_server.WebPort());
    AttachMainWindow();
    m_server.SetLoginReply(kLoginReply);
  }
  void Start() { ASSERT_TRUE(m_thread.Start("ReLogin", ReLoginThread)); }
  std::vector<platform::LParam> Statuses() {
    std::vector<platform::LParam> statuses;
    for (const auto& message : m_window.MessagesWithId(WM_SHOWSTATUS)) {
      statuses.push_back(message.lParam);
    }
    return statuses;
  }

  fakes::FakeVideoServer m_server;
};

TEST_F(ReLoginTest, FailedAttemptTimeline) {
  m_server.SetCredentials("nobody", "nothing");  // every login is refused
  Start();
  ASSERT_TRUE(m_window.WaitForCount(1));
  ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the 2 s pause after the failed attempt
  EXPECT_EQ(Statuses(), (std::vector<platform::LParam>{kStatusStartLogin}));
  EXPECT_EQ(reinterpret_cast<const char*>(m_window.Messages()[0].wParam),
            std::string("Start login"));
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), kUserLevelReLogin);
  EXPECT_EQ(g_lpApp->m_bConnected.load(), 1u);

  m_clock.Advance(2000);
  ASSERT_TRUE(m_window.WaitForCount(2));
  ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the 3 s back-off
  m_clock.Advance(2999);
  ASSERT_TRUE(m_clock.WaitForWaiters(1));
  EXPECT_EQ(m_window.Count(), 2u);
  m_clock.Advance(1);
  ASSERT_TRUE(m_window.WaitForCount(4));
  ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the 4 s pause
  m_clock.Advance(4000);
  ASSERT_TRUE(m_window.WaitForCount(5));

  EXPECT_EQ(Statuses(),
            (std::vector<platform::LParam>{kStatusStartLogin, kStatusFailed, kStatusElapsed,
                                           kStatusRetrying, kStatusStartLogin}));
  // Status 0 carries the seconds counted before the back-off.
  EXPECT_EQ(m_window.Messages()[2].wParam, 2u);
  ASSERT_TRUE(m_server.WaitForRequests(2, milliseconds(20000)));
  const auto logins = m_server.RequestsTo("/Login.cgi");
  ASSERT_GE(logins.size(), 1u);
  EXPECT_FALSE(logins[0].Param("SessionID").has_value());
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
  // The record button is shown as the user recorder stands (a record interrupted by the loss
  // stays open through the re-login).
  EXPECT_EQ(m_sink->Calls(), (std::vector<std::string>{"RefreshRecordButton()"}));
  // The step lines, in order.
  EXPECT_LT(m_log->IndexOf("ReLoginThread: \"Start Login\" in"),
            m_log->IndexOf("ReLoginThread: \"Save Button 0\" in"));
  EXPECT_LT(m_log->IndexOf("ReLoginThread: \"WM_SHOWSTATUS,0,3\" out"),
            m_log->IndexOf("ReLoginThread: \"WM_SHOWSTATUS,totalsec,0\" in"));
  EXPECT_LT(m_log->IndexOf("ReLoginThread: \"Save Button 1\" out"),
            m_log->IndexOf("ReLoginThread: \"Start login 1\" in"));
}

// A server that takes logins but refuses streams (refused, cut without a reply, or slower than
// the stream request's time-out) gathers no sessions: each attempt's session is told ended
// before the next attempt, and so is the one a stop cuts short (DISCONNECT, Close, the end).
TEST_F(ReLoginTest, EachAttemptsSessionIsToldEndedBeforeTheNextAttempt) {
  struct Case {
    const char* name;
    fakes::FakeReply streamReply;
    int attempts;
    bool stopDuringTheLast;
  };
  fakes::FakeReply cut;
  cut.closeWithoutReply = true;
  fakes::FakeReply slow = fakes::FakeReply::Text(StreamReply(704, 576));
  slow.delay = std::chrono::seconds(6);  // past the 2 s a read (4 s the reply) may take
  const Case cases[] = {{"refused", fakes::FakeReply::Status(203), 3, false},
                        {"cut", cut, 3, false},
                        {"slow", slow, 2, false},
                        {"stopped during a slow one", slow, 1, true}};
  m_server.NumberSessions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_server.SetHandler("/RequestStream.cgi",
                        [reply = c.streamReply](const fakes::RecordedRequest&) { return reply; });
    const std::size_t openedBefore = m_server.Sessions().opened;
    const std::size_t streamRequestsBefore = m_server.RequestsTo("/RequestStream.cgi").size();
    Start();
    for (int attempt = 1; attempt <= c.attempts; ++attempt) {
      const std::size_t opened = openedBefore + static_cast<std::size_t>(attempt);
      if (attempt == c.attempts && c.stopDuringTheLast) {
        ASSERT_TRUE(fakes::WaitUntil([&] {
          return m_server.RequestsTo("/RequestStream.cgi").size() ==
                 streamRequestsBefore + static_cast<std::size_t>(attempt);
        }));
        ASSERT_TRUE(m_thread.StopAndJoin(20000));
        EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
        break;
      }
      // The attempt has failed: the thread sits in the pause after it, its session told ended.
      ASSERT_TRUE(m_clock.WaitForWaiters(1, 20000));
      EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
      EXPECT_EQ(m_server.Sessions().opened, opened);
      if (attempt == c.attempts)
        break;
      // The pause, the back-off and the pause after the status posts: the next attempt.
      for (const std::uint32_t wait :
           {kReLoginPauseMs, ReLoginBackOffMs(attempt - 1), kReLoginAfterStatusMs}) {
        ASSERT_TRUE(m_clock.WaitForWaiters(1, 20000));
        m_clock.Advance(wait);
      }
    }
    ASSERT_TRUE(m_thread.StopAndJoin(20000));
    EXPECT_EQ(m_server.Sessions().Open(), 0u);
  }
}

// A session whose streams never started (no rebuild answered) is not told ended by a receiver
// report; the next re-login tells it before it logs in again.
TEST_F(ReLoginTest, TheSessionBeforeIsToldEndedWhenTheReLoginStarts) {
  m_server.NumberSessions();
  m_server.SetStreamReply(StreamReply(704, 576));
  Start();
  ASSERT_TRUE(m_thread.Join(20000));
  EXPECT_EQ(m_server.OpenSessions(), (std::vector<std::string>{"S1"}));
  EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), 704);  // the session was taken up
  Start();
  ASSERT_TRUE(m_thread.Join(20000));
  EXPECT_EQ(m_server.Sessions().opened, 2u);
  EXPECT_TRUE(
      fakes::WaitUntil([&] { return m_server.OpenSessions() == std::vector<std::string>{"S2"}; }));
}

TEST_F(ReLoginTest, LoginFromTheLoginWindowMeanwhileEndsTheAttempts) {
  // While the attempt runs, a login made in the login window sets its user level.
  m_server.SetHandler("/Login.cgi", [](const fakes::RecordedRequest&) {
    g_lpApp->m_wUserLevel = 10;
    return fakes::FakeReply::Status(202);
  });
  Start();
  ASSERT_TRUE(m_thread.Join(20000));
  // The loop ends without the back-off; no init thread serves the rebuild here, so the last
  // status says that the streams did not start.
  EXPECT_EQ(Statuses(),
            (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn, kStatusFailed}));
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 10);
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
  EXPECT_EQ(m_clock.Waiters(), 0u);
}

TEST_F(ReLoginTest, StopRequestEndsTheBackOffAtOnce) {
  m_server.SetCredentials("nobody", "nothing");
  Start();
  ASSERT_TRUE(m_clock.WaitForWaiters(1));
  EXPECT_TRUE(m_thread.StopAndJoin(20000));
  EXPECT_EQ(m_window.Count(), 1u);
}

// A stream reply announcing a picture the client cannot show, to a session that asks for video
// ("AvSwitch Option" 1 or 3): an MPEG-4 one larger than the decoder takes, or without its size
// fields (at which the decoder cannot be opened), a JPEG one whose picture is larger than a
// decoded-image slot, and one of either kind whose width or height the window's layouts do not
// know. The session goes on audio only, the window told the size; the option chosen stays the
// one saved. Logged in once, laid out as an audio-only session of that reply, no retry.
TEST_F(ReLoginTest, StreamTheWindowCannotShowGoesOnAudioOnlyInsteadOfEnding) {
  struct Case {
    std::uint8_t format;
    std::string reply;
    std::uint32_t width;
    std::int32_t height;
  };
  const Case cases[] = {
      {4, StreamReply(1280, 720), 1280, 720},
      {4, "VIDEO-FORMAT=4;USER-LEVEL=0;LIFE-TIME=-1;STREAM-PORT=5000;", 0, 0},
      {0, StreamReply(1280, 720), 1280, 720},
      {0, StreamReply(1920, 1080), 1920, 1080},
      {0, StreamReply(1024, 513), 1024, 513},
      // Sizes a slot or the decoder takes but the window lays out as another size.
      {0, StreamReply(1024, 512), 1024, 512},
      {0, StreamReply(800, 576), 800, 576},
      {4, StreamReply(712, 568), 712, 568},
      {4, StreamReply(344, 288), 344, 288},
  };
  for (const std::uint8_t option : {1, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(option) + ": " + c.reply);
      m_server.SetStreamReply(c.reply);
      g_lpApp->m_SettingINI.SetAvSwitchOption(option, option);
      g_lpApp->m_byVideoFormat = c.format;
      g_lpApp->m_wMpeg4Width = g_lpApp->m_wMpeg4Height = 0;
      g_lpApp->m_wJpegWidth = g_lpApp->m_wJpegHeight = 0;
      m_window.Clear();
      m_log->Clear();
      const std::size_t loginsBefore = m_server.RequestsTo("/Login.cgi").size();
      Start();
      ASSERT_TRUE(m_thread.Join(20000));
      EXPECT_EQ(m_log->Count("is not one this program can show"), 1u);
      // No init thread serves the rebuild here, so the last status says the streams did not
      // start.
      EXPECT_EQ(Statuses(),
                (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn, kStatusFailed}));
      const auto told = m_window.MessagesWithId(WM_SESSIONAUDIOONLY);
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].wParam, c.width);
      EXPECT_EQ(told[0].lParam, c.height);
      EXPECT_TRUE(m_window.MessagesWithId(WM_PICTURETOOLARGE).empty());
      EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption, 2);
      EXPECT_EQ(g_lpApp->m_SettingINI.ChosenAvSwitchOption(), option);
      const StreamLayout layout = ClassifyStreamSize(static_cast<std::uint16_t>(c.width),
                                                     static_cast<std::uint16_t>(c.height));
      EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), layout.width);
      EXPECT_EQ(g_lpApp->m_wFrameHeight.load(), layout.height);
      EXPECT_EQ(m_server.RequestsTo("/Login.cgi").size(), loginsBefore + 1);
      EXPECT_EQ(m_clock.Waiters(), 0u);
    }
  }
}

// The re-login of an AV SWITCH whose new option asks for a picture the window cannot show (the
// server's size changed since the reply the switch looked at): it goes back to the option the
// switch started from, when that one fits, logs in with it and tells the window; the option
// saved is the one chosen before the switch (audio only, or the video option of a session that
// ran audio only for its pictures). Not a switch goes on audio only, keeping the option chosen,
// unless it logs in again after the session of a switch that showed no picture, which undoes that
// switch; a switch from an option that asks for the same picture goes on audio only too, the
// switch undone.
TEST_F(ReLoginTest, AvSwitchToAPictureTheWindowCannotShowGoesBackToTheOptionItLeft) {
  struct Case {
    std::uint32_t avSwitched;
    std::uint8_t from;
    std::uint8_t fromChosen;
    std::uint8_t option;
    bool goesBack;
    std::uint8_t chosen;  // the option chosen afterwards
  };
  const Case cases[] = {{1, 2, 2, 1, true, 2},  {1, 2, 2, 3, true, 2},  {1, 2, 3, 1, true, 3},
                        {1, 2, 0, 1, true, 2},  {0, 0, 0, 1, false, 1}, {0, 2, 2, 1, false, 2},
                        {1, 3, 3, 1, false, 3}, {1, 3, 0, 1, false, 3}};
  m_server.SetStreamReply(StreamReply(1280, 720));
  g_lpApp->m_byVideoFormat = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.avSwitched) + " from " + std::to_string(c.from) + " (" +
                 std::to_string(c.fromChosen) + ") to " + std::to_string(c.option));
    g_lpApp->m_bAvSwitched = c.avSwitched;
    g_lpApp->m_byAvSwitchedFrom = c.from;
    g_lpApp->m_byAvSwitchedFromChosen = c.fromChosen;
    g_lpApp->m_SettingINI.SetAvSwitchOption(c.option, c.option);
    g_lpApp->m_bSnapshotRequest = 1;  // kept across the switch for the new option's pictures
    m_window.Clear();
    Start();
    ASSERT_TRUE(m_thread.Join(20000));
    // The session runs audio only: no picture of it serves the snapshot, and a later session's
    // is not the one asked for.
    EXPECT_EQ(g_lpApp->m_bSnapshotRequest.load(), 0u);
    const auto refused = m_window.MessagesWithId(WM_AVSWITCHREFUSED);
    const auto audioOnly = m_window.MessagesWithId(WM_SESSIONAUDIOONLY);
    const auto& told = c.goesBack ? refused : audioOnly;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].wParam, 1280u);
    EXPECT_EQ(told[0].lParam, 720);
    EXPECT_TRUE((c.goesBack ? audioOnly : refused).empty());
    EXPECT_TRUE(m_window.MessagesWithId(WM_PICTURETOOLARGE).empty());
    EXPECT_EQ(g_lpApp->m_SettingINI.m_byAvSwitchOption, c.goesBack ? c.from : 2);
    EXPECT_EQ(g_lpApp->m_SettingINI.ChosenAvSwitchOption(), c.chosen);
    // Logged in with the option left; no init thread serves the rebuild here.
    EXPECT_EQ(Statuses(),
              (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn, kStatusFailed}));
    EXPECT_EQ(g_lpApp->m_bAvSwitched.load(), 0u);
  }
}

// The re-login of an AV SWITCH leaves the window's controls where they are: the picture keeps its
// size. When the server's picture size changed since the window was laid out (another operator,
// or SYSTEM CONFIG, set another size while the session ran audio only), the switch's session
// lays the controls out for the new size as any re-login does, else they would stay where the
// old skin had them over the new one.
TEST_F(ReLoginTest, AnAvSwitchToAnotherPictureSizeLaysTheWindowOutAgain) {
  struct Case {
    std::uint32_t avSwitched;
    int width;  // of the stream reply; the window is laid out for 352 x 288
    int height;
    bool laidOut;
  };
  const Case cases[] = {
      {1, 352, 288, false}, {1, 704, 576, true}, {1, 176, 144, true}, {0, 352, 288, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.avSwitched) + ": " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    m_server.SetStreamReply(StreamReply(c.width, c.height));
    g_lpApp->m_byVideoFormat = 4;
    ApplyStreamLayout(*g_lpApp, 352, 288);
    g_lpApp->m_bAvSwitched = c.avSwitched;
    g_lpApp->m_byAvSwitchedFrom = c.avSwitched != 0 ? 2 : 0;
    g_lpApp->m_SettingINI.SetAvSwitchOption(1, 1);
    m_sink->Clear();
    Start();
    ASSERT_TRUE(m_thread.Join(20000));
    const StreamLayout expected = ClassifyStreamSize(static_cast<std::uint16_t>(c.width),
                                                     static_cast<std::uint16_t>(c.height));
    EXPECT_EQ(g_lpApp->m_wSkinIndex, expected.skinIndex);
    const std::vector<std::string> laidOut = {
        "RefreshPanelButtons()", "ApplyResolutionMode(" + std::to_string(expected.resolution) + ")",
        "ArrangeControls()"};
    std::vector<std::string> calls;
    for (const std::string& call : m_sink->Calls()) {
      if (std::find(laidOut.begin(), laidOut.end(), call) != laidOut.end())
        calls.push_back(call);
    }
    EXPECT_EQ(calls, c.laidOut ? laidOut : std::vector<std::string>{});
  }
}

// A JPEG stream reply without its size fields keeps the session: the layout takes 320 x 240 for
// it, nothing is told and the login is not repeated. So does any reply of an audio-only session
// ("AvSwitch Option" 2), which shows no picture: its sizes are not looked at.
TEST_F(ReLoginTest, ReplySizesTheWindowDoesNotShowKeepTheSession) {
  struct Case {
    std::uint8_t option;
    std::uint8_t format;
    std::string reply;
    std::uint16_t frameWidth;
    std::uint16_t frameHeight;
    std::int32_t resolution;
    std::uint16_t skinIndex;
  };
  const Case cases[] = {
      {3, 0, "VIDEO-FORMAT=0;USER-LEVEL=0;LIFE-TIME=-1;STREAM-PORT=5000;", 320, 240, 2, 1},
      {2, 0, StreamReply(800, 576), 320, 576, 1, 2},
      {2, 4, "VIDEO-FORMAT=4;USER-LEVEL=0;LIFE-TIME=-1;STREAM-PORT=5000;", 320, 240, 2, 1},
      {2, 4, StreamReply(1280, 720), 320, 240, 2, 1},
      {2, 0, StreamReply(1920, 1080), 320, 240, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    m_server.SetStreamReply(c.reply);
    g_lpApp->m_SettingINI.m_byAvSwitchOption = c.option;
    g_lpApp->m_byVideoFormat = c.format;
    g_lpApp->m_wMpeg4Width = g_lpApp->m_wMpeg4Height = 0;
    g_lpApp->m_wJpegWidth = g_lpApp->m_wJpegHeight = 0;
    m_window.Clear();
    const std::size_t loginsBefore = m_server.RequestsTo("/Login.cgi").size();
    Start();
    ASSERT_TRUE(m_thread.Join(20000));
    // No init thread serves the rebuild here, so the last status says the streams did not start.
    EXPECT_EQ(Statuses(),
              (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn, kStatusFailed}));
    EXPECT_TRUE(m_window.MessagesWithId(WM_PICTURETOOLARGE).empty());
    EXPECT_EQ(m_log->Count("is not one this program can show"), 0u);
    EXPECT_EQ(m_server.RequestsTo("/Login.cgi").size(), loginsBefore + 1);
    EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), c.frameWidth);
    EXPECT_EQ(g_lpApp->m_wFrameHeight.load(), c.frameHeight);
    EXPECT_EQ(g_lpApp->m_SettingINI.m_nImageResolution, c.resolution);
    EXPECT_EQ(g_lpApp->m_wSkinIndex, c.skinIndex);
  }
}

TEST_F(ReLoginTest, RebuildThatDoesNotAnswerDoesNotStartTheStreams) {
  m_server.SetStreamReply(StreamReply(704, 576, 20));
  // Init request and answer exist, but no init thread serves them.
  auto initRequest = std::make_shared<platform::Event>();
  app::StoreHandle(g_lpApp->Process_Notify_InitEvent, initRequest);
  app::StoreHandle(g_lpApp->m_hInitDoneEvent, std::make_shared<platform::Event>());
  auto startVideo = std::make_shared<platform::Event>();
  app::StoreHandle(g_lpApp->StartToGetJpegImageEvent, startVideo);
  Start();
  ASSERT_TRUE(m_window.WaitForCount(2));   // start login, logged in
  ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the wait for the rebuild
  EXPECT_TRUE(initRequest->IsSet());
  m_clock.Advance(5000);
  ASSERT_TRUE(m_thread.Join(20000));

  EXPECT_EQ(Statuses(),
            (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn, kStatusFailed}));
  EXPECT_FALSE(startVideo->IsSet());
  EXPECT_EQ(g_lpApp->m_bConnected.load(), 0u);
  EXPECT_EQ(g_lpApp->m_bStreamsStarted.load(), 0u);
  EXPECT_EQ(m_log->Count("the stream threads were not rebuilt"), 1u);
  // The reply was applied to the layout all the same.
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 20);
  EXPECT_EQ(g_lpApp->m_wFrameWidth.load(), 704);
  EXPECT_EQ(g_lpApp->m_wSkinIndex, 2);
  EXPECT_EQ(g_lpApp->m_bySkinMode.load(), 2);
  EXPECT_EQ(g_lpApp->m_SettingINI.m_nImageResolution, 1);
  EXPECT_EQ(m_sink->CallsStartingWith("ApplyResolutionMode"),
            (std::vector<std::string>{"ApplyResolutionMode(1)"}));
  // Skin 3 carries no stream-time control.
  EXPECT_EQ(m_sink->CallsStartingWith("ShowStreamTimeControl"),
            (std::vector<std::string>{"ShowStreamTimeControl(0)"}));
}

// A re-login under way when the program's end begins goes no further: no attempt after its
// back-off, and after a login answered as the end begins no stream request, no rebuild and no
// start of the streams. Close stops it where it is; a TERM the window has not seen yet lets it
// run to its next step, where it ends.
enum class EndDuringReLogin { kCloseInTheBackOff, kTermInTheBackOff, kCloseAsTheLoginIsAnswered };

class ReLoginEndTest : public ReLoginTest,
                       public ::testing::WithParamInterface<EndDuringReLogin> {};

TEST_P(ReLoginEndTest, AReLoginUnderWayGoesNoFurtherOnceTheEndBegins) {
  const EndDuringReLogin when = GetParam();
  m_server.SetStreamReply(StreamReply(704, 576, 20));
  if (when == EndDuringReLogin::kCloseAsTheLoginIsAnswered) {
    m_server.SetLoginCheck([](const std::string&, const std::string&) {
      app::BeginProgramEnd();
      return true;
    });
  } else {
    m_server.SetCredentials("nobody", "nothing");  // every login is refused
  }
  auto initRequest = std::make_shared<platform::Event>();
  app::StoreHandle(g_lpApp->Process_Notify_InitEvent, initRequest);
  app::StoreHandle(g_lpApp->m_hInitDoneEvent, std::make_shared<platform::Event>());
  auto startVideo = std::make_shared<platform::Event>();
  app::StoreHandle(g_lpApp->StartToGetJpegImageEvent, startVideo);
  {
    // Started as the kernel thread starts it, under the lock the end begins under: an end begun
    // as the login is answered finds the thread's handle stored, and its stop reaches the thread.
    const std::lock_guard reLoginStart(g_lpApp->m_reLoginStartLock);
    ASSERT_TRUE(app::StartEngineThread(g_lpApp->h_ReLoginThread, g_lpApp->h_ReLoginThreadId,
                                       "ReLoginThread", ReLoginThread));
  }
  std::optional<TermArrived> term;
  if (when != EndDuringReLogin::kCloseAsTheLoginIsAnswered) {
    ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the 2 s pause after the refused attempt
    if (when == EndDuringReLogin::kCloseInTheBackOff) {
      app::BeginProgramEnd();
    } else {
      term.emplace();
      for (const std::uint32_t wait :
           {kReLoginPauseMs, ReLoginBackOffMs(0), kReLoginAfterStatusMs}) {
        ASSERT_TRUE(m_clock.WaitForWaiters(1));
        m_clock.Advance(wait);
      }
    }
  }
  ASSERT_TRUE(WaitUntil([] { return !app::EngineThreadRunning(g_lpApp->h_ReLoginThread); }));

  EXPECT_EQ(m_server.RequestsTo("/Login.cgi").size(), 1u);
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
  EXPECT_FALSE(initRequest->IsSet());
  EXPECT_FALSE(startVideo->IsSet());
  // After a TERM the statuses of the waits were posted, up to the next "Start login".
  EXPECT_EQ(Statuses(),
            when == EndDuringReLogin::kTermInTheBackOff
                ? (std::vector<platform::LParam>{kStatusStartLogin, kStatusFailed, kStatusElapsed,
                                                 kStatusRetrying, kStatusStartLogin})
                : (std::vector<platform::LParam>{kStatusStartLogin}));
}

INSTANTIATE_TEST_SUITE_P(Ends, ReLoginEndTest,
                         ::testing::Values(EndDuringReLogin::kCloseInTheBackOff,
                                           EndDuringReLogin::kTermInTheBackOff,
                                           EndDuringReLogin::kCloseAsTheLoginIsAnswered),
                         [](const auto& info) {
                           switch (info.param) {
                             case EndDuringReLogin::kCloseInTheBackOff:
                               return "CloseInTheBackOff";
                             case EndDuringReLogin::kTermInTheBackOff:
                               return "TermInTheBackOff";
                             default:
                               return "CloseAsTheLoginIsAnswered";
                           }
                         });

// Once its streams are rebuilt the re-login's status line says what the program now waits for,
// as at the main window's opening; a rebuild that does not answer leaves the failure's text.
TEST_F(ReLoginTest, AReLoginWhoseStreamsWereRebuiltSaysItWaitsForTheImage) {
  m_server.SetStreamReply(StreamReply(704, 576, 20));
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "rebuilt" : "not rebuilt");
    app::StoreHandle(g_lpApp->Process_Notify_InitEvent, std::make_shared<platform::Event>());
    app::StoreHandle(g_lpApp->m_hInitDoneEvent,
                     std::make_shared<platform::Event>(platform::ResetMode::Auto, answered));
    m_sink->Clear();
    m_window.Clear();
    Start();
    if (!answered) {
      ASSERT_TRUE(m_clock.WaitForWaiters(1));  // the wait for the rebuild
      m_clock.Advance(kReLoginInitDoneMs);
    }
    ASSERT_TRUE(m_thread.Join(20000));
    std::vector<platform::LParam> statuses{kStatusStartLogin, kStatusLoggedIn};
    std::vector<std::string> texts{"ShowStatusText(Start to get image!!)"};
    if (!answered) {
      statuses.push_back(kStatusFailed);
      texts.clear();
    }
    EXPECT_EQ(Statuses(), statuses);
    EXPECT_EQ(m_sink->CallsStartingWith("ShowStatusText"), texts);
  }
}

// RECORD's face comes from the user recorder alone: the re-login shows it at its start, and once
// more after the rebuild when a user record interrupted by the loss goes on in the new session.
TEST_F(ReLoginTest, TheRecordButtonIsShownFromTheRecorderWhenARecordGoesOn) {
  m_server.SetStreamReply(StreamReply(704, 576, 20));
  for (const bool goesOn : {false, true}) {
    SCOPED_TRACE(goesOn ? "a record goes on" : "no record goes on");
    app::MediaEngineHooks hooks = app::StandInMediaHooks();
    hooks.userRecordGoesOn = [goesOn] { return goesOn; };
    app::SetMediaHooks(hooks);
    // The rebuild has answered already.
    app::StoreHandle(g_lpApp->Process_Notify_InitEvent, std::make_shared<platform::Event>());
    app::StoreHandle(g_lpApp->m_hInitDoneEvent,
                     std::make_shared<platform::Event>(platform::ResetMode::Auto, true));
    m_sink->Clear();
    Start();
    ASSERT_TRUE(m_thread.Join(20000));
    EXPECT_EQ(m_log->Count("the stream threads were not rebuilt"), 0u);
    EXPECT_EQ(m_sink->CountOf("RefreshRecordButton"), goesOn ? 2u : 1u);
    ASSERT_FALSE(m_sink->Calls().empty());
    EXPECT_EQ(m_sink->Calls().front(), "RefreshRecordButton()");
    if (goesOn) {
      EXPECT_EQ(m_sink->Calls().back(), "RefreshRecordButton()");
    }
  }
}

// A stand-in video receiver that asks the fake server for its stream and reports a lost
// connection when the server drops it.
app::ThreadFactory NetworkReceiver(std::shared_ptr<TraceLog> log,
                                   std::shared_ptr<std::atomic<int>> starts) {
  return [log, starts]() -> app::ThreadBody {
    EventHandle start = app::LoadHandle(g_lpApp->StartToGetJpegImageEvent);
    EventHandle end = app::LoadHandle(g_lpApp->h_EndofGetJpegImageEvent);
    EventHandle reset = app::LoadHandle(g_lpApp->NotifyGetJPEGImageThreadResetEvent);
    EventHandle resetDone = app::LoadHandle(g_lpApp->ReceiverResetDoneImageEvent);
    return [=](platform::StopToken stop) -> std::uint32_t {
      if (platform::WaitAny({&stop.StopEvent(), end.get(), start.get()}, platform::kInfinite) !=
          2) {
        return 0;
      }
      log->Add("receiver started " + std::to_string(++*starts));
      CCgiUrl url(CgiIndex::kCgiRequestStream);
      std::array<std::uint8_t, 512> reply{};
      std::uint32_t length = 0;
      net::CgiExchange exchange;
      exchange.cgiIndex = CgiIndex::kCgiRequestStream;
      exchange.url = url.GetBuffer();
      exchange.reply = reply;
      exchange.replyLength = &length;
      if (net::SendCgiRequest(exchange) != 1) {
        log->Add("receiver lost the connection");
        MessageTrigger(1, stop);
        return 0;
      }
      if (platform::WaitAny({&stop.StopEvent(), end.get(), reset.get()}, platform::kInfinite) ==
          2) {
        resetDone->Set();
      }
      return 0;
    };
  };
}

class LostConnectionTest : public LifecycleTest {};

TEST_F(LostConnectionTest, GivesTerminateReLoginInitAndStartInThatOrder) {
  fakes::FakeVideoServer server;
  server.SetLoginReply(kLoginReply);
  server.SetStreamReply(StreamReply(352, 288));
  fakes::FakeReply drop;
  drop.closeWithoutReply = true;
  server.QueueReply("/RequestStream.cgi", drop);

  auto starts = std::make_shared<std::atomic<int>>(0);
  app::MediaEngineHooks hooks = app::StandInMediaHooks();
  hooks.udpGetImageData = NetworkReceiver(m_log, starts);
  app::SetMediaHooks(hooks);
  BuildDataBlock();
  UseServer(server.WebPort());
  g_lpApp->m_SettingINI.m_byAvSwitchOption = 1;
  g_lpApp->m_wStreamMpeg4Width = 352;
  g_lpApp->m_wStreamMpeg4Height = 288;
  g_lpApp->m_dwLifeTime = kNoLifeTimeLimit;
  HeadlessMainWindow main;
  g_lpApp->m_hWndMainDialog = main.window.Handle();
  app::SetMainWindowSink(main.sink);
  ASSERT_EQ(theApp.InitProcessResource(), 1);
  ASSERT_EQ(theApp.InitLoginResource(), 1);
  SignalMainWindowOpened();

  ASSERT_TRUE(m_log->WaitFor("ReLoginThread: out"));
  ASSERT_TRUE(m_log->WaitFor("receiver started 2"));
  const long lost = m_log->IndexOf("receiver lost the connection");
  const long terminate = m_log->IndexOf("Got h_Process_Notify_TerminateEvent");
  const long relogin = m_log->IndexOf("ReLoginThread: \"Start Login\" in");
  const long init = m_log->IndexOf("Got Process_Notify_InitEvent");
  const long out = m_log->IndexOf("ReLoginThread: out");
  const long restarted = m_log->IndexOf("receiver started 2");
  ASSERT_GE(lost, 0);
  EXPECT_LT(lost, terminate);
  EXPECT_LT(terminate, relogin);
  EXPECT_LT(relogin, init);
  EXPECT_LT(init, out);
  // The new receiver starts on the start event, which the re-login sets just before its last
  // line, so the two lines may come in either order.
  EXPECT_LT(init, restarted);
  EXPECT_EQ(m_log->Count("Got h_Process_Notify_TerminateEvent"), 1u);

  // The old receiver's thread was stopped and a new one runs; the server saw one new login.
  EXPECT_EQ(server.RequestsTo("/Login.cgi").size(), 1u);
  EXPECT_EQ(g_lpApp->m_wUserLevel.load(), 0);
  std::vector<platform::LParam> statuses;
  for (const auto& message : main.window.MessagesWithId(WM_SHOWSTATUS)) {
    statuses.push_back(message.lParam);
  }
  EXPECT_EQ(statuses, (std::vector<platform::LParam>{kStatusStartLogin, kStatusLoggedIn}));
  EXPECT_EQ(main.sink->CountOf("SetConnectButtonState(1)"), 1u);
  // Once the streams are rebuilt the status line says what the program waits for, until the
  // rates come.
  EXPECT_EQ(main.sink->CallsStartingWith("ShowStatusText"),
            (std::vector<std::string>{"ShowStatusText(Start to get image!!)"}));
  // A new loss is reported again once the login resources were rebuilt.
  EXPECT_NE(app::LoadHandle(g_lpApp->h_NotifyMessageTriggerEvent), nullptr);
  EXPECT_FALSE(app::LoadHandle(g_lpApp->h_NotifyMessageTriggerEvent)->IsSet());
  app::SetMainWindowSink(nullptr);
  theApp.ExitLoginResource();
  theApp.ExitProcessResource();
}

}  // namespace
}  // namespace lifecycle_test
