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

SessionHold SessionLedger::Open(SessionPeer peer) {
  std::string id = peer.sessionId;
  std::uint64_t token = 0;
  {
    const std::lock_guard lock(m_lock);
    token = m_nextToken++;
    m_open.push_back(Entry{token, std::move(peer)});
  }
  return std::make_shared<OpenSession>(*this, token, std::move(id));
}

void SessionLedger::Release(std::uint64_t token, bool kept) {
  if (kept)
    return;
  SessionPeer peer;
  {
    const std::lock_guard lock(m_lock);
    const auto found = std::find_if(m_open.begin(), m_open.end(),
                                    [token](const Entry& entry) { return entry.token == token; });
    if (found == m_open.end())
      return;  // told already
    peer = std::move(found->peer);
    m_open.erase(found);
  }
  TellSessionEnded(peer);
}

void SessionLedger::Ended(std::string_view sessionId) {
  const std::lock_guard lock(m_lock);
  std::erase_if(m_open, [sessionId](const Entry& entry) {
    return !sessionId.empty() && entry.peer.sessionId == sessionId;
  });
}

std::size_t SessionLedger::TellAllEnded() {
  std::vector<Entry> told;
  {
    const std::lock_guard lock(m_lock);
    told.swap(m_open);
  }
  for (const Entry& entry : told)
    TellSessionEnded(entry.peer);
  return told.size();
}

std::size_t SessionLedger::OpenCount() const {
  const std::lock_guard lock(m_lock);
  return m_open.size();
}

SessionLedger& Sessions() {
  static SessionLedger ledger;
  return ledger;
}

}  // namespace net
