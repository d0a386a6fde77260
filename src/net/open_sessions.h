// The sessions this client has opened on video servers and not yet told ended. A login the server
// accepts opens a session there, which the server counts against its limit of users until it is
// told that the session ends: the datagram of "Session: <id>" and "Connection: Close" that the
// receiver report and the firmware road's keep-alive send last. A session that the program does
// not go on to use (its stream request refused, cut or too slow, its login given up, its pictures
// refused) is told ended here, as soon as its login lets it go, and every session still open is
// told ended where the program's use of sessions ends (a new re-login, DISCONNECT, the end).
//
// The closing datagram is not answered, so a server that does not answer at that moment (an
// outage of the link, a server restarting) loses it unseen and keeps the session against its
// limit. A session told ended therefore stays noted until the next login to its server: a login
// the server answers shows it was there, and the session needs nothing more; a login it does not
// answer shows it was away, and the session is told ended again once a login is answered there,
// or at the end.
//
// Telling never waits: the datagram is handed to the system without blocking, so the GUI thread
// and the end may tell at any time, whether the server answers or not.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace net {

class INetEnvironment;

// A session and where its end is told: the server's dotted address and web port, and the
// client's own address for the datagram's Host line.
struct SessionPeer {
  std::string serverAddress;
  std::uint16_t webPort = 0;
  std::string localAddress;
  std::string sessionId;
};

// The peer of a session opened on the environment's server.
SessionPeer PeerOf(const INetEnvironment& environment, const std::string& sessionId);

// Sends the closing datagram of the session, as the receiver report's last one. True when the
// system took it; false for an address that is not dotted, no socket, or a send the system
// refused at once (it is not retried).
bool TellSessionEnded(const SessionPeer& peer);

class SessionLedger;

// A session a login opened, held by what the login hands its result to. When the last holder
// lets it go it is told ended, unless it was kept: the program then uses it, and it is told
// ended where that use ends (its receiver report's or keep-alive's last datagram, or the
// ledger's TellAllEnded).
class OpenSession {
 public:
  OpenSession(SessionLedger& ledger, std::uint64_t token, std::string sessionId);
  ~OpenSession();
  OpenSession(const OpenSession&) = delete;
  OpenSession& operator=(const OpenSession&) = delete;

  void Keep();
  const std::string& SessionId() const { return m_sessionId; }

 private:
  SessionLedger& m_ledger;
  std::uint64_t m_token;
  std::string m_sessionId;
  std::atomic<bool> m_kept{false};
};

using SessionHold = std::shared_ptr<OpenSession>;

class SessionLedger {
 public:
  // Notes a session the server has just opened; the hold goes to the login's caller.
  SessionHold Open(SessionPeer peer);
  // The session's end was told by what used it (the receiver report, the keep-alive): it waits
  // for the next login to its server to say whether the server had it.
  void Ended(std::string_view sessionId);
  // A login to the server (the peer's address and web port) got no answer: the sessions told
  // ended there and waiting are told again once it answers.
  void LoginUnanswered(const SessionPeer& server);
  // A login to the server was answered, accepted or refused: the sessions to be told again there
  // are told now, except one whose id is the one the login just opened (the peer's session id,
  // which the server has given anew); the waiting ones there are done. Returns how many were told.
  std::size_t LoginAnswered(const SessionPeer& server);
  // Tells every session still open that it ends, kept ones too; returns how many were told.
  std::size_t TellAllEnded();
  // The program's end: TellAllEnded, and the sessions to be told again are told once more; the
  // ledger is empty afterwards. Returns how many were told.
  std::size_t TellAllEndedAtTheEnd();
  // Sessions opened and not yet told ended.
  std::size_t OpenCount() const { return Count(State::kOpen); }
  // Sessions told ended into a server that then did not answer, not yet told again.
  std::size_t ToTellAgainCount() const { return Count(State::kTellAgain); }

 private:
  friend class OpenSession;
  enum class State {
    kOpen,         // not yet told ended
    kToldWaiting,  // told ended; the next login to its server says whether it was there
    kTellAgain,    // told ended while its server was away: told again once it answers
  };
  struct Entry {
    std::uint64_t token = 0;
    SessionPeer peer;
    State state = State::kOpen;
  };
  std::size_t Count(State state) const;
  // The holders have let the session go: told ended unless kept.
  void Release(std::uint64_t token, bool kept);
  // Takes out the entries `told` chooses (m_lock held) and returns their peers, to be told.
  template <class Predicate>
  std::vector<SessionPeer> TakeLocked(Predicate told);

  mutable std::mutex m_lock;
  std::vector<Entry> m_entries;
  std::uint64_t m_nextToken = 1;
};

// The program's ledger.
SessionLedger& Sessions();

}  // namespace net
