// The one login exchange: what each request carries, the session the login reply hands to the
// stream request, where it stops (a refused login, a stop requested meanwhile), that it
// stores nothing but the environment's session, that a session the login opened and the
// exchange does not go on with is told ended, and that one told ended into an outage is told
// again once the server answers a login.
#include "net/login_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "fakes/fake_video_server.h"
#include "fakes/wait_until.h"
#include "net/net_environment.h"

namespace {

class LoginExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_environment.SetServerName("127.0.0.1");
    m_environment.SetWebPort(m_server.WebPort());
    m_environment.SetLocalAddress("127.0.0.1");
    m_server.SetLoginReply("SESSION-ID=5A3F;PRODUCT-ID=604;FIRMWARE-VERSION=V1.2;");
    m_server.SetStreamReply("VIDEO-FORMAT=4;USER-LEVEL=20;MPEG4-WIDTH=704;STREAM-PORT=5004;");
    m_request.userName = "wopal";
    m_request.password = "secret";
    m_request.timeoutSeconds = 2;
  }

  fakes::FakeVideoServer m_server;
  net::MemoryNetEnvironment m_environment;
  net::LoginRequest m_request;
};

TEST_F(LoginExchangeTest, LoginThenTheStreamWithTheSessionTheReplyGave) {
  const net::LoginExchange result = net::RunLoginExchange(m_environment, m_request, 1);
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(result.loggedIn);
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.login.sessionId, "5A3F");
  EXPECT_EQ(result.login.productId, 604);
  EXPECT_EQ(result.stream.userLevel, 20);
  EXPECT_EQ(result.stream.mpeg4Width, 704);
  EXPECT_EQ(result.stream.streamPort, 5004);
  EXPECT_EQ(m_environment.SessionId(), "5A3F");
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/Login.cgi?Username=wopal&Password=secret");
  EXPECT_EQ(requests[1].target, "/RequestStream.cgi?SessionID=5A3F");
}

TEST_F(LoginExchangeTest, ASessionAlreadyThereGoesWithTheLogin) {
  m_environment.SetSessionId("OLD1");
  m_server.SetLoginReply("PRODUCT-ID=604;");  // no session id: the old one stays
  const net::LoginExchange result = net::RunLoginExchange(m_environment, m_request, 1);
  EXPECT_EQ(result.code, 1);
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Param("SessionID"), "OLD1");
  EXPECT_EQ(requests[1].Param("SessionID"), "OLD1");
}

TEST_F(LoginExchangeTest, ARefusedLoginAsksForNoStream) {
  m_server.SetCredentials("someone", "else");
  const net::LoginExchange result = net::RunLoginExchange(m_environment, m_request, 1);
  EXPECT_EQ(result.code, 18);  // status 202: illegal user
  EXPECT_FALSE(result.loggedIn);
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
  EXPECT_EQ(m_environment.SessionId(), "");
}

TEST_F(LoginExchangeTest, AStopRequestedDuringTheLoginEndsItWithoutTheSession) {
  platform::Thread thread;
  net::LoginExchange result;
  m_server.SetLoginCheck([&](const std::string&, const std::string&) {
    thread.RequestStop();
    return true;
  });
  ASSERT_TRUE(thread.Start("exchange", [&](platform::StopToken stop) {
    m_request.stop = stop;
    result = net::RunLoginExchange(m_environment, m_request, 1);
    return 0u;
  }));
  ASSERT_TRUE(thread.Join(20000));
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.loggedIn);
  EXPECT_EQ(m_environment.SessionId(), "");
  EXPECT_TRUE(m_server.RequestsTo("/RequestStream.cgi").empty());
}

TEST_F(LoginExchangeTest, AFailedStreamRequestKeepsTheLoginsFields) {
  m_server.QueueReply("/RequestStream.cgi", fakes::FakeReply::Status(203));
  const net::LoginExchange result = net::RunLoginExchange(m_environment, m_request, 1);
  EXPECT_EQ(result.code, 19);
  EXPECT_TRUE(result.loggedIn);
  EXPECT_EQ(result.login.sessionId, "5A3F");
  EXPECT_FALSE(result.stream.userLevel);
}

// A login the server accepts opens a session there. When the stream request then fails
// (refused, cut without a reply, slower than its time-out) or a stop cuts it, the session is
// told ended ("Connection: Close") once the exchange's result is let go, so the server does not
// keep it against its limit of users.
TEST_F(LoginExchangeTest, ASessionTheExchangeDoesNotGoOnWithIsToldEnded) {
  struct Case {
    const char* name;
    fakes::FakeReply streamReply;
    bool stop;
  };
  fakes::FakeReply cut;
  cut.closeWithoutReply = true;
  fakes::FakeReply slow = fakes::FakeReply::Text("USER-LEVEL=20;");
  slow.delay = std::chrono::seconds(4);  // past the 1 s a read (2 s the reply) may take
  fakes::FakeReply held = slow;
  const Case cases[] = {{"refused", fakes::FakeReply::Status(203), false},
                        {"cut", cut, false},
                        {"slow", slow, false},
                        {"stopped", held, true}};
  m_server.NumberSessions();
  std::size_t opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_server.QueueReply("/RequestStream.cgi", c.streamReply);
    platform::Thread thread;
    ASSERT_TRUE(thread.Start("exchange", [&](platform::StopToken stop) {
      m_request.stop = stop;
      const net::LoginExchange result = net::RunLoginExchange(m_environment, m_request, 1);
      EXPECT_TRUE(result.loggedIn);
      EXPECT_NE(result.code, 1);
      return 0u;
    }));
    ++opened;
    if (c.stop) {
      ASSERT_TRUE(m_server.WaitForRequests(2 * opened, std::chrono::seconds(20)));
      thread.RequestStop();
    }
    ASSERT_TRUE(thread.Join(20000));
    EXPECT_TRUE(m_server.WaitForSessionsEnded(opened, std::chrono::seconds(20)));
    EXPECT_EQ(m_server.Sessions().opened, opened);
    EXPECT_EQ(m_server.Sessions().ended, opened);
  }
}

// The closing datagrams the server received for the session.
std::size_t ClosesOf(const std::vector<std::string>& datagrams, const std::string& id) {
  const std::string close = "Session: " + id + "\r\nConnection: Close\r\n";
  return static_cast<std::size_t>(std::count_if(
      datagrams.begin(), datagrams.end(),
      [&](const std::string& datagram) { return datagram.find(close) != std::string::npos; }));
}

// A session in use is told ended by its user's last datagram (as the receiver report sends it).
// When the server was away then, the next login goes unanswered, and once a login is answered
// there, accepted or refused (as a server at its limit of users refuses it), the session is told
// ended again. Where the server answered, each session has its one closing datagram.
TEST_F(LoginExchangeTest, ASessionToldEndedIntoAnOutageIsToldAgainWhenTheServerAnswers) {
  struct Case {
    const char* name;
    bool outage;
    int answerStatus;  // of the login after the end
  };
  const Case cases[] = {{"answered at once", false, 200},
                        {"away, then accepted", true, 200},
                        {"away, then refused at the limit of users", true, 201}};
  m_server.NumberSessions();
  std::size_t swallowed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string id;
    {
      const net::LoginExchange used = net::RunLoginExchange(m_environment, m_request, 1);
      ASSERT_EQ(used.code, 1);
      ASSERT_TRUE(used.session);
      used.session->Keep();
      id = used.session->SessionId();
    }
    if (c.outage)
      m_server.BeginOutage();
    EXPECT_TRUE(net::TellSessionEnded(net::PeerOf(m_environment, id)));
    net::Sessions().Ended(id);
    if (c.outage) {
      EXPECT_EQ(net::SendLogin(m_environment, m_request).code, 0);
      ASSERT_TRUE(m_server.WaitForSwallowedDatagrams(++swallowed, std::chrono::seconds(20)));
      EXPECT_EQ(ClosesOf(m_server.SwallowedDatagrams(), id), 1u);
      m_server.EndOutage();
    }
    if (c.answerStatus != 200)
      m_server.QueueReply("/Login.cgi", fakes::FakeReply::Status(c.answerStatus));
    // An accepted login's session is told ended as its step goes.
    EXPECT_EQ(net::SendLogin(m_environment, m_request).code, c.answerStatus == 200 ? 1 : 17);
    // A marker from a socket of the test's own comes in after anything the client sent.
    const std::string marker = std::string("marker ") + c.name;
    EXPECT_TRUE(net::TellSessionEnded(net::PeerOf(m_environment, marker)));
    ASSERT_TRUE(fakes::WaitUntil([&] { return ClosesOf(m_server.Datagrams(), marker) == 1; }));
    EXPECT_EQ(m_server.Sessions().Open(), 0u);
    EXPECT_EQ(ClosesOf(m_server.Datagrams(), id), 1u);
  }
  // Every session the server opened had its one closing datagram.
  const std::vector<std::string> datagrams = m_server.Datagrams();
  for (std::size_t n = 1; n <= m_server.Sessions().opened; ++n)
    EXPECT_EQ(ClosesOf(datagrams, "S" + std::to_string(n)), 1u) << n;
  EXPECT_EQ(net::Sessions().ToTellAgainCount(), 0u);
}

}  // namespace
