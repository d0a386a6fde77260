#include "net/open_sessions.h"

#include <algorithm>
#include <utility>

#include "net/blocking_socket.h"
#include "net/login_session.h"
#include "net/net_environment.h"

namespace net {

SessionPeer PeerOf(const INetEnvironment& environment, const std::string& sessionId) {
  return SessionPeer{environment.ServerAddress(), environment.WebPort(), environment.LocalAddress(),
                     sessionId};
}

bool TellSessionEnded(const SessionPeer& peer) {
  const CSockAddr destination(peer.serverAddress.c_str(), peer.webPort);
  if (!destination.IsValid() || peer.sessionId.empty())
    return false;
  const std::string datagram = KeepAliveDatagram(peer.sessionId, peer.localAddress, true);
  try {
    CBlockingSocket socket;
    socket.Create(CBlockingSocket::kDatagram);
    // No wait for the socket to take it: a datagram the system cannot take at once is dropped.
    socket.SendDatagram(datagram.data(), static_cast<int>(datagram.size()), destination, 0);
    return true;
  } catch (const CBlockingSocketException&) {
    return false;
  }
}

OpenSession::OpenSession(SessionLedger& ledger, std::uint64_t token, std::string sessionId)
    : m_ledger(ledger), m_token(token), m_sessionId(std::move(sessionId)) {}

OpenSession::~OpenSession() {
  m_ledger.Release(m_token, m_kept);
}

void OpenSession::Keep() {
  m_kept = true;
}

namespace {

bool SameServer(const SessionPeer& a, const SessionPeer& b) {
  return a.serverAddress == b.serverAddress && a.webPort == b.webPort;
}

std::size_t TellEach(const std::vector<SessionPeer>& peers) {
  for (const SessionPeer& peer : peers)
    TellSessionEnded(peer);
  return peers.size();
}

}  // namespace

template <class Predicate>
std::vector<SessionPeer> SessionLedger::TakeLocked(Predicate told) {
  std::vector<SessionPeer> peers;
  for (const Entry& entry : m_entries) {
    if (told(entry))
      peers.push_back(entry.peer);
  }
  std::erase_if(m_entries, told);
  return peers;
}

SessionHold SessionLedger::Open(SessionPeer peer) {
  std::string id = peer.sessionId;
  std::uint64_t token = 0;
  {
    const std::lock_guard lock(m_lock);
    token = m_nextToken++;
    m_entries.push_back(Entry{token, std::move(peer), State::kOpen});
  }
  return std::make_shared<OpenSession>(*this, token, std::move(id));
}

void SessionLedger::Release(std::uint64_t token, bool kept) {
  if (kept)
    return;
  std::vector<SessionPeer> told;
  {
    const std::lock_guard lock(m_lock);
    // A session told ended already (by the ledger or by its user) is not told here.
    told = TakeLocked([token](const Entry& entry) {
      return entry.token == token && entry.state == State::kOpen;
    });
  }
  TellEach(told);
}

void SessionLedger::Ended(std::string_view sessionId) {
  if (sessionId.empty())
    return;
  const std::lock_guard lock(m_lock);
  for (Entry& entry : m_entries) {
    if (entry.state == State::kOpen && entry.peer.sessionId == sessionId)
      entry.state = State::kToldWaiting;
  }
}

void SessionLedger::LoginUnanswered(const SessionPeer& server) {
  const std::lock_guard lock(m_lock);
  for (Entry& entry : m_entries) {
    if (entry.state == State::kToldWaiting && SameServer(entry.peer, server))
      entry.state = State::kTellAgain;
  }
}

std::size_t SessionLedger::LoginAnswered(const SessionPeer& server) {
  std::vector<SessionPeer> told;
  {
    const std::lock_guard lock(m_lock);
    // A server that gives an id anew has ended the session of that id: telling it ended now
    // would end the one just opened.
    told = TakeLocked([&server](const Entry& entry) {
      return entry.state == State::kTellAgain && SameServer(entry.peer, server) &&
             entry.peer.sessionId != server.sessionId;
    });
    std::erase_if(m_entries, [&server](const Entry& entry) {
      return entry.state != State::kOpen && SameServer(entry.peer, server);
    });
  }
  return TellEach(told);
}

std::size_t SessionLedger::TellAllEnded() {
  std::vector<SessionPeer> told;
  {
    const std::lock_guard lock(m_lock);
    told = TakeLocked([](const Entry& entry) { return entry.state == State::kOpen; });
  }
  return TellEach(told);
}

std::size_t SessionLedger::TellAllEndedAtTheEnd() {
  std::vector<SessionPeer> told;
  {
    const std::lock_guard lock(m_lock);
    // A session told ended with no login to its server since (none to say whether the server
    // was there) is taken as one whose server had its closing datagram: it is not told twice.
    told = TakeLocked([](const Entry& entry) { return entry.state != State::kToldWaiting; });
    m_entries.clear();
  }
  return TellEach(told);
}

std::size_t SessionLedger::Count(State state) const {
  const std::lock_guard lock(m_lock);
  return static_cast<std::size_t>(
      std::count_if(m_entries.begin(), m_entries.end(),
                    [state](const Entry& entry) { return entry.state == state; }));
}

SessionLedger& Sessions() {
  static SessionLedger ledger;
  return ledger;
}

}  // namespace net
