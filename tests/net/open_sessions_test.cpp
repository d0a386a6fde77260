// The ledger of the sessions the client opened: the closing datagram it sends, a session told
// ended once its last holder lets it go, a kept one told only where its use ends, and a session
// whose end its user told, not told again unless its server did not answer the next login: then
// once more when a login is answered there, or at the end.
#include "net/open_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_video_server.h"
#include "net/login_session.h"

namespace {

using namespace std::chrono_literals;

class SessionLedgerTest : public ::testing::Test {
 protected:
  net::SessionPeer Peer(const std::string& id) const {
    return net::SessionPeer{"127.0.0.1", m_server.WebPort(), "10.1.2.3", id};
  }
  // The datagrams the server has, once it has `count` of them.
  std::vector<std::string> Told(std::size_t count) {
    EXPECT_TRUE(m_server.WaitForDatagrams(count, 20s));
    return m_server.Datagrams();
  }

  fakes::FakeVideoServer m_server;
  net::SessionLedger m_ledger;
};

TEST_F(SessionLedgerTest, TheEndIsToldAsTheReceiverReportsLastDatagramTellsIt) {
  EXPECT_TRUE(net::TellSessionEnded(Peer("AB12")));
  EXPECT_EQ(Told(1), (std::vector<std::string>{net::KeepAliveDatagram("AB12", "10.1.2.3", true)}));
  // Nothing is sent for a server address that is not dotted or a session without an id.
  EXPECT_FALSE(net::TellSessionEnded({"video-server", m_server.WebPort(), "10.1.2.3", "AB12"}));
  EXPECT_FALSE(net::TellSessionEnded(Peer("")));
}

TEST_F(SessionLedgerTest, ASessionLetGoIsToldEndedOnceAKeptOneWhereItsUseEnds) {
  net::SessionHold dropped = m_ledger.Open(Peer("S1"));
  net::SessionHold kept = m_ledger.Open(Peer("S2"));
  net::SessionHold endedByItsUser = m_ledger.Open(Peer("S3"));
  EXPECT_EQ(m_ledger.OpenCount(), 3u);
  // A second holder keeps the session open until it too lets go.
  net::SessionHold copy = dropped;
  dropped.reset();
  EXPECT_EQ(m_ledger.OpenCount(), 3u);
  copy.reset();
  EXPECT_EQ(Told(1).back(), net::KeepAliveDatagram("S1", "10.1.2.3", true));
  EXPECT_EQ(m_ledger.OpenCount(), 2u);

  kept->Keep();
  kept.reset();
  endedByItsUser->Keep();
  endedByItsUser.reset();
  m_ledger.Ended("S3");  // its receiver report told it
  EXPECT_EQ(m_ledger.OpenCount(), 1u);
  EXPECT_EQ(m_ledger.TellAllEnded(), 1u);
  EXPECT_EQ(Told(2).back(), net::KeepAliveDatagram("S2", "10.1.2.3", true));
  EXPECT_EQ(m_ledger.TellAllEnded(), 0u);

  // A session told ended by the ledger is not told again when its holder lets go.
  net::SessionHold late = m_ledger.Open(Peer("S4"));
  EXPECT_EQ(m_ledger.TellAllEnded(), 1u);
  late.reset();
  // A marker from a socket of the test's own comes in after anything the ledger sent.
  EXPECT_TRUE(net::TellSessionEnded(Peer("marker")));
  const std::vector<std::string> withMarker = Told(4);
  ASSERT_EQ(withMarker.size(), 4u);
  EXPECT_EQ(withMarker[2], net::KeepAliveDatagram("S4", "10.1.2.3", true));
  EXPECT_EQ(withMarker[3], net::KeepAliveDatagram("marker", "10.1.2.3", true));
}

// What the ledger does with sessions whose users told them ended (the receiver report's or the
// keep-alive's last datagram), by what the next logins to their server found. Each case ends
// three sessions of the fake server, after which a login to it is answered: the sessions told
// ended again then, in order, and none after.
TEST_F(SessionLedgerTest, ASessionToldEndedIntoAnOutageIsToldAgainOnceTheServerAnswers) {
  const net::SessionPeer server = Peer("");
  net::SessionPeer otherServer = server;
  ++otherServer.webPort;
  struct Case {
    const char* name;
    std::function<void(net::SessionLedger&)> between;  // after the ends, before the answer
    std::size_t toTellAgain;                           // then
    std::string openedAtTheAnswer;                     // the id the answered login opens
    std::vector<std::string> toldAgain;
  };
  const auto away = [&](net::SessionLedger& ledger) { ledger.LoginUnanswered(server); };
  const Case cases[] = {
      // The server answered the next login: it was there, and had each closing datagram.
      {"answered at once", [](net::SessionLedger&) {}, 0, "", {}},
      {"away, then answered",
       [&](net::SessionLedger& ledger) {
         away(ledger);
         away(ledger);  // a second unanswered login changes nothing
       },
       3,
       "",
       {"A", "B", "C"}},
      // The server gives an id anew: it had ended that session (telling it would end the new one).
      {"away, then answered with an id anew", away, 3, "B", {"A", "C"}},
      // Another server's logins say nothing of this one.
      {"another server away",
       [&](net::SessionLedger& ledger) { ledger.LoginUnanswered(otherServer); },
       0,
       "",
       {}},
      // The re-login's start and DISCONNECT tell the open sessions only.
      {"away, then all open ones told",
       [&](net::SessionLedger& ledger) {
         away(ledger);
         EXPECT_EQ(ledger.TellAllEnded(), 0u);
       },
       3,
       "",
       {"A", "B", "C"}},
  };
  std::size_t before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::SessionLedger ledger;
    for (const char* id : {"A", "B", "C"}) {
      ledger.Open(Peer(id))->Keep();
      ledger.Ended(id);
    }
    EXPECT_EQ(ledger.OpenCount(), 0u);
    c.between(ledger);
    EXPECT_EQ(ledger.ToTellAgainCount(), c.toTellAgain);
    net::SessionPeer answered = server;
    answered.sessionId = c.openedAtTheAnswer;
    EXPECT_EQ(ledger.LoginAnswered(answered), c.toldAgain.size());
    // Told again, a session is done: later answers and the end tell it no more.
    EXPECT_EQ(ledger.LoginAnswered(server), 0u);
    EXPECT_EQ(ledger.TellAllEndedAtTheEnd(), 0u);
    // A marker from a socket of the test's own comes in after anything the ledger sent.
    EXPECT_TRUE(net::TellSessionEnded(Peer("marker")));
    std::vector<std::string> expected;
    for (const std::string& id : c.toldAgain)
      expected.push_back(net::KeepAliveDatagram(id, "10.1.2.3", true));
    expected.push_back(net::KeepAliveDatagram("marker", "10.1.2.3", true));
    const std::vector<std::string> told = Told(before + expected.size());
    EXPECT_EQ(
        std::vector<std::string>(told.begin() + static_cast<std::ptrdiff_t>(before), told.end()),
        expected);
    before = told.size();
  }
}

// The end tells the sessions still open and, once more, those told ended into an outage whose
// server has not answered since; one told ended with no login since is taken as one its server
// had, and is not told twice. Nothing is left in the ledger.
TEST_F(SessionLedgerTest, TheEndTellsOnceMoreTheSessionsToldIntoAnOutage) {
  net::SessionHold open = m_ledger.Open(Peer("OPEN"));
  open->Keep();
  net::SessionHold away = m_ledger.Open(Peer("AWAY"));
  away->Keep();
  m_ledger.Ended("AWAY");
  m_ledger.LoginUnanswered(Peer(""));
  net::SessionHold waiting = m_ledger.Open(Peer("WAITING"));
  waiting->Keep();
  m_ledger.Ended("WAITING");
  EXPECT_EQ(m_ledger.OpenCount(), 1u);
  EXPECT_EQ(m_ledger.ToTellAgainCount(), 1u);
  EXPECT_EQ(m_ledger.TellAllEndedAtTheEnd(), 2u);
  EXPECT_EQ(m_ledger.OpenCount(), 0u);
  EXPECT_EQ(m_ledger.ToTellAgainCount(), 0u);
  EXPECT_EQ(m_ledger.LoginAnswered(Peer("")), 0u);
  EXPECT_TRUE(net::TellSessionEnded(Peer("marker")));
  std::vector<std::string> told = Told(3);
  ASSERT_EQ(told.size(), 3u);
  std::sort(told.begin(), told.begin() + 2);
  EXPECT_EQ(told, (std::vector<std::string>{net::KeepAliveDatagram("AWAY", "10.1.2.3", true),
                                            net::KeepAliveDatagram("OPEN", "10.1.2.3", true),
                                            net::KeepAliveDatagram("marker", "10.1.2.3", true)}));
}

}  // namespace
