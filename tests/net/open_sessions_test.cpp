// The ledger of the sessions the client opened: the closing datagram it sends, a session told
// ended once its last holder lets it go, a kept one told only where its use ends, and a session
// whose end its user told, not told again.
#include "net/open_sessions.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
