// A device whose link goes down while its stream runs: the stream stops (a TCP stream's
// connection closes, a UDP stream goes silent), the receiver finds it lost, and the session's
// closing datagram goes out into the outage, which swallows it. The re-login's first login goes
// unanswered; once the device is back and answers the next one, the session before is told
// ended again, so the device keeps no dead session against its limit of users. Where the device
// answered all along (it ended the stream itself), each session has its one closing datagram.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/relogin_thread.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/mpeg4_vol.h"
#include "fakes/stream_packets.h"
#include "fakes/wait_until.h"
#include "lifecycle/lifecycle_fixture.h"
#include "media/media_hooks.h"
#include "media/stream_receiver.h"
#include "net/open_sessions.h"
#include "platform/testing/manual_clock.h"

namespace {

using namespace lifecycle_test;
using namespace std::chrono_literals;

// The closing datagrams among these for the session.
std::size_t ClosesOf(const std::vector<std::string>& datagrams, const std::string& id) {
  const std::string close = "\r\n\r\nSession: " + id + "\r\nConnection: Close\r\n";
  return static_cast<std::size_t>(std::count_if(
      datagrams.begin(), datagrams.end(),
      [&](const std::string& datagram) { return datagram.find(close) != std::string::npos; }));
}

// Fewer than the receivers' ring holds (no compose thread empties it here).
constexpr std::uint32_t kClipFrames = 4;
static_assert(kClipFrames < kReceiveSlots);

struct OutageCase {
  const char* name;
  bool udp;
  bool outage;  // else the device ends the stream and goes on answering
};

class OutageSessionTest : public LifecycleTest, public ::testing::WithParamInterface<OutageCase> {
 protected:
  void SetUp() override {
    LifecycleTest::SetUp();
    app::SetClock(&m_clock);
    ServeKeyFrames();
    m_web.NumberSessions();
    std::string reply = StreamReply(176, 144);
    reply.replace(reply.find("STREAM-PORT=5000"), 16,
                  "STREAM-PORT=" + std::to_string(m_stream.Port()));
    m_web.SetStreamReply(reply);
  }

  void TearDown() override {
    app::SetMainWindowSink(nullptr);
    LifecycleTest::TearDown();
  }

  // A few key frames of 176 x 144; a TCP stream's connection then stays open, silent, until the
  // stream ends.
  void ServeKeyFrames() {
    fakes::ByteVector headers = fakes::VideoObjectLayerOfSize(176, 144);
    headers.insert(headers.end(), {0x00, 0x00, 0x01, 0xB6, 0x10, 0x63, 0x00});
    std::vector<fakes::ClipFrame> clip(kClipFrames);
    for (std::uint32_t i = 0; i < clip.size(); ++i) {
      clip[i].elementary = headers;
      clip[i].key = true;
      clip[i].pts = 3003u * i;
      clip[i].frame = fakes::BuildFrame(fakes::kStreamIdMpeg4, clip[i].pts, headers, 32, false);
    }
    m_stream.SetVideoClip(clip);
    m_stream.SetFrameInterval(20ms);
  }

  // The real video receivers, on a clock of their own (so that a stream's silence can be let run
  // out without moving the re-login's waits; it starts at the engine's tick, against which the
  // session's start is measured), with no picture watch (no picture is composed here), and the
  // real receiver report; the other stream threads stand in.
  void InstallMediaThreads() {
    app::MediaEngineHooks hooks = app::StandInMediaHooks();
    hooks.udpGetImageData = Receiver(true);
    hooks.tcpGetImageData = Receiver(false);
    hooks.receiverReport = WithMediaEngineThreads(app::StandInMediaHooks()).receiverReport;
    app::SetMediaHooks(hooks);
  }

  app::ThreadFactory Receiver(bool udp) {
    return [this, udp]() -> app::ThreadBody {
      auto setup = std::make_shared<ReceiverSetup>(ReceiverSetupFromApp(StreamKind::kVideo, udp));
      setup->clock = &m_receiverClock;
      setup->picturesShown = nullptr;
      return [this, setup](platform::StopToken stop) {
        setup->reportLost = [this, stop] {
          ++m_lossesReported;
          MessageTrigger(static_cast<std::uint8_t>(kKernelConnectionLost), stop);
        };
        return RunStreamReceiver(*setup, stop);
      };
    };
  }

  // The program connects (CONNECT's re-login) and its stream runs; the session has run longer
  // than a short one, so its loss is logged in over at once.
  void StartSession() {
    InstallMediaThreads();
    BuildDataBlock();
    UseServer(m_web.WebPort());
    g_lpApp->m_SettingINI.m_byAvSwitchOption = 1;
    g_lpApp->m_SettingINI.m_byTransmissionType = GetParam().udp ? 0 : 1;
    LocalAddressText.Set("127.0.0.1");
    g_lpApp->m_hWndMainDialog = m_main.window.Handle();
    app::SetMainWindowSink(m_main.sink);
    ASSERT_EQ(theApp.InitProcessResource(), 1);
    ASSERT_TRUE(ConnectReLogin());
    ASSERT_TRUE(m_stream.WaitForRequests(1, 20s));
    ASSERT_TRUE(m_log->WaitFor("ReLoginThread: out"));
    m_clock.Advance(kShortSessionMs);
  }

  // The stream stops: in an outage of the device, or ended by the device itself. A UDP stream's
  // silence runs on the receivers' clock until the receiver finds it lost.
  void StopTheStream() {
    if (GetParam().outage) {
      m_web.BeginOutage();
      m_stream.BeginOutage();
    } else {
      // A stream ends once it runs: its frames are out.
      ASSERT_TRUE(fakes::WaitUntil([&] { return m_stream.FramesSent() >= kClipFrames; }));
      m_stream.EndStreams();
    }
    ASSERT_TRUE(fakes::WaitUntil([&] {
      if (m_lossesReported.load() != 0)
        return true;
      if (GetParam().udp)
        m_receiverClock.Advance(kUdpReceiveSeconds * 1000);
      return false;
    }));
  }

  // The re-login's first attempt into the outage goes unanswered, and the re-login waits as
  // after a failed attempt; the session's closing datagram went into the outage before it.
  void ExpectTheLossToldIntoTheOutage() {
    ASSERT_TRUE(m_web.WaitForUnansweredConnections(1, 20s));
    ASSERT_TRUE(WaitsFor(kReLoginPauseMs));
    EXPECT_EQ(ClosesOf(m_web.SwallowedDatagrams(), "S1"), 1u);
    EXPECT_EQ(ClosesOf(m_web.Datagrams(), "S1"), 0u);
    EXPECT_EQ(m_web.Sessions().Open(), 1u);
  }

  void EndTheOutage() {
    m_web.EndOutage();
    m_stream.EndOutage();
  }

  // True once the engine's next wait is one of exactly ms (the re-login's, the only thread then
  // waiting on its clock).
  bool WaitsFor(std::uint32_t ms) {
    return fakes::WaitUntil([&] { return m_clock.NextTimeout() == ms; });
  }

  // Lets the clock run through the re-login's next wait, once it waits exactly that long.
  bool Pass(std::uint32_t ms) {
    if (!WaitsFor(ms))
      return false;
    m_clock.Advance(ms);
    return true;
  }

  // The closing datagrams the device had: one for each session it opened.
  void ExpectEverySessionToldEndedOnce(std::size_t sessions) {
    ASSERT_TRUE(m_web.WaitForSessionsEnded(sessions, 20s));
    EXPECT_EQ(m_web.Sessions().opened, sessions);
    const std::vector<std::string> datagrams = m_web.Datagrams();
    for (std::size_t n = 1; n <= sessions; ++n)
      EXPECT_EQ(ClosesOf(datagrams, "S" + std::to_string(n)), 1u) << "S" << n;
  }

  // The engine's clocks outlive the test body: TearDown takes the engine's threads down first.
  platform::testing::ManualClock m_clock{1000000};
  platform::testing::ManualClock m_receiverClock{1000000};
  std::atomic<int> m_lossesReported{0};
  fakes::FakeStreamServer m_stream{std::chrono::seconds(120)};
  fakes::FakeVideoServer m_web;
  HeadlessMainWindow m_main;
};

// The re-login gets the stream again in a new session, and the session before is told ended
// once the device answers: at the re-login's answered login when it went into an outage (after
// the waits of a failed attempt), never twice where the device answered.
TEST_P(OutageSessionTest, EverySessionIsToldEndedOnceTheDeviceAnswers) {
  StartSession();
  StopTheStream();
  if (GetParam().outage) {
    ExpectTheLossToldIntoTheOutage();
    EndTheOutage();
    ASSERT_TRUE(Pass(kReLoginPauseMs));
    ASSERT_TRUE(Pass(ReLoginBackOffMs(0)));
    ASSERT_TRUE(Pass(kReLoginAfterStatusMs));
  }
  ASSERT_TRUE(m_stream.WaitForRequests(2, 20s));
  ASSERT_TRUE(m_log->WaitFor("ReLoginThread: out", 2));
  // The session before is over at the device before the program's end.
  EXPECT_TRUE(
      fakes::WaitUntil([&] { return m_web.OpenSessions() == std::vector<std::string>{"S2"}; }));
  EXPECT_EQ(m_web.RequestsTo("/Login.cgi").size(), 2u);
  theApp.ExitInstance();
  ExpectEverySessionToldEndedOnce(2);
  EXPECT_EQ(net::Sessions().ToTellAgainCount(), 0u);
}

// The program ends while the re-login waits after its unanswered login, the device back: the
// end tells the session before ended again.
class TheEndInAnOutageTest : public OutageSessionTest {};

TEST_P(TheEndInAnOutageTest, TellsTheSessionToldIntoTheOutageAgain) {
  StartSession();
  StopTheStream();
  ExpectTheLossToldIntoTheOutage();
  EndTheOutage();
  theApp.ExitInstance();
  ExpectEverySessionToldEndedOnce(1);
  EXPECT_EQ(m_web.RequestsTo("/Login.cgi").size(), 1u);
}

constexpr OutageCase kTcpOutage{"TcpOutage", false, true};
constexpr OutageCase kUdpOutage{"UdpOutage", true, true};
const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Transports, OutageSessionTest,
                         ::testing::Values(kTcpOutage, kUdpOutage,
                                           OutageCase{"TcpStreamEndedByTheDevice", false, false},
                                           OutageCase{"UdpStreamEndedByTheDevice", true, false}),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(Transports, TheEndInAnOutageTest,
                         ::testing::Values(kTcpOutage, kUdpOutage), kCaseName);

}  // namespace
