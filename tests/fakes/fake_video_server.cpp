/*
 * Plays a device's HTTP control side and a UDP message port on loopback for tests. The TCP thread
 * accepts connections and gives each one its own thread. That thread reads a request head and
 * body, answers from a queued reply for the path, a handler or a 404, records the request and
 * calls the observer. It then writes the reply as shaped by its delay, splitting, truncation and
 * hold-open settings. The UDP thread records each datagram and ends sessions that a datagram
 * closes; during an outage connections go unanswered and datagrams are swallowed into their own
 * list. Shared state is guarded by m_Lock, and m_Changed wakes the Wait methods and sleepers.
 */
#include "fakes/fake_video_server.h"

#include "fakes/fake_config_server.h"
#include "fakes/fake_firmware.h"
#include "fakes/fake_online_users.h"
#include "fakes/fake_server_log.h"
#include "fakes/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace fakes {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every socket wait is cut into slices this long, so Stop is seen within about 50 ms.
constexpr int kPollSliceMs = 50;
// A request head longer than 64 KiB without its blank line is dropped unanswered; a body is read
// up to its Content-Length, capped at 1 MiB.
constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxBody = 1024 * 1024;
// One deadline for the whole exchange, counted from the start of HandleConnection, covering the
// head, the body and any hold-open wait.
constexpr milliseconds kRequestTimeLimit{5000};

// Used to compare header names and the session key without regard to case.
std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Strips only spaces and tabs; an all-blank value becomes empty.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Waits until the descriptor is readable or the deadline passes; false on time-out or when
// the server stops.
bool WaitReadable(int handle, Clock::time_point deadline, const std::atomic<bool>& stop) {
  // Polls in slices of at most 50 ms so a stop is seen, and retries after EINTR. Any event counts
  // as readable, so a hangup returns true and the caller's recv then sees the close.
  for (;;) {
    if (stop.load())
      return false;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd entry{handle, POLLIN, 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, kPollSliceMs)));
    if (rc > 0)
      return true;
    if (rc < 0 && errno != EINTR)
      return false;
  }
}

// Splits the request line at its first two spaces; the text between them is the target, which
// splits at '?' into path and query. Example: "GET /a.cgi?x=1 HTTP/1.1" gives path /a.cgi and
// query x=1. Headers are read until an empty line; lines without a colon are skipped, names keep
// their case and values are trimmed.
RecordedRequest ParseHead(const std::string& head) {
  RecordedRequest request;
  request.raw = head;
  std::size_t lineEnd = head.find("\r\n");
  request.requestLine = head.substr(0, lineEnd);
  const auto first = request.requestLine.find(' ');
  const auto second =
      first == std::string::npos ? std::string::npos : request.requestLine.find(' ', first + 1);
  if (first != std::string::npos) {
    request.target = request.requestLine.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  }
  const auto question = request.target.find('?');
  request.path = request.target.substr(0, question);
  if (question != std::string::npos)
    request.query = request.target.substr(question + 1);
  // A head without any CRLF holds only the request line and yields no headers.
  std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (at < head.size()) {
    const std::size_t end = std::min(head.find("\r\n", at), head.size());
    const std::string line = head.substr(at, end - at);
    if (line.empty())
      break;
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    at = end + 2;
  }
  return request;
}

}  // namespace

// Splits the query at '&' and each item at its first '='; values are not decoded. An item without
// '=' gets an empty value. An empty query gives no pairs, while "a=1&" gives ("a","1") and then
// ("","").
std::vector<std::pair<std::string, std::string>> RecordedRequest::Params() const {
  std::vector<std::pair<std::string, std::string>> params;
  std::size_t at = 0;
  while (at <= query.size() && !query.empty()) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string item = query.substr(at, end - at);
    const auto equals = item.find('=');
    params.emplace_back(item.substr(0, equals),
                        equals == std::string::npos ? "" : item.substr(equals + 1));
    at = end + 1;
  }
  return params;
}

// The first pair with that name wins; repeated names after it are ignored.
std::optional<std::string> RecordedRequest::Param(const std::string& name) const {
  for (const auto& [key, value] : Params()) {
    if (key == name)
      return value;
  }
  return std::nullopt;
}

// Matches names in any case on both sides and returns the first header that matches.
std::optional<std::string> RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (Upper(key) == Upper(name))
      return value;
  }
  return std::nullopt;
}

// Only the status and body are set; the reason and length settings keep FakeReply's defaults.
FakeReply FakeReply::Text(const std::string& text, int status) {
  FakeReply reply;
  reply.status = status;
  reply.body.assign(text.begin(), text.end());
  return reply;
}

// The reason is OK for 200, Not Found for 404 and Refused for any other status. Statuses 201 to
// 208 go without a length line, so Status(202) sends none while Status(200) does.
FakeReply FakeReply::Status(int status) {
  FakeReply reply;
  reply.status = status;
  reply.reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Refused";
  reply.sendContentLength = status < 201 || status > 208;
  return reply;
}

// A raw reply is sent exactly as given. Otherwise the status line, a fixed Server line, an
// optional length line whose key and value can be overridden, and Connection: close come first,
// followed by the body.
std::string FakeReply::Serialize() const {
  if (raw)
    return *raw;
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  text += "Server: fake\r\n";
  if (sendContentLength) {
    text += contentLengthKey + ": " +
            (contentLengthValue ? *contentLengthValue : std::to_string(body.size())) + "\r\n";
  }
  text += "Connection: close\r\n\r\n";
  text.append(body.begin(), body.end());
  return text;
}

// Built once on the first call and shared by every server; it maps option names to fixed byte
// sizes.
const std::map<std::string, std::size_t>& FakeVideoServer::RecordSizes() {
  static const std::map<std::string, std::size_t> sizes = {
      {"INF", 56},   {"IP", 24},     {"SECURE", 408}, {"DNS", 124},  {"SMTP", 516},
      {"FTP", 104},  {"PPPOE", 100}, {"SYSTEM", 36},  {"SNTP", 40},  {"IMG", 12},
      {"WLAN", 104}, {"RS485", 20},  {"TRIGGER", 12}, {"PENTA", 156}};
  return sizes;
}

// Replies, config records and handlers are all set before the ports are bound and the threads
// started, so the first request already sees them.
FakeVideoServer::FakeVideoServer(std::chrono::seconds lifeTime)
    : m_EndOfLife(Clock::now() + lifeTime),
      m_pFirmware(std::make_unique<FakeFirmware>()),
      m_pOnlineUsers(std::make_unique<FakeOnlineUsers>()),
      m_pServerLog(std::make_unique<FakeServerLog>()) {
  m_strLoginReply =
      "SESSION-ID=5A3F19C2;PRODUCT-ID=604;FIRMWARE-VERSION=2.1.0.7;MAC-ADDRESS=00_0E_53_12_AB_"
      "CD;HOST-NAME=fake-server;";
  m_strStreamReply =
      "VIDEO-FORMAT=4;USER-LEVEL=0;LIFE-TIME=-1;DEVICE-ID0=1;DEVICE-TYPE0=3;BAUD-RATE0=9600;"
      "DEVICE-ID1=2;DEVICE-TYPE1=8;BAUD-RATE1=4800;MPEG4-WIDTH=352;MPEG4-HEIGHT=240;JPEG-WIDTH="
      "352;JPEG-HEIGHT=240;STREAM-PORT=0;";
  m_Records = SampleConfig();
  InstallBuiltInHandlers();

  m_Ports = BindLoopbackPorts("fake video server");
  m_TcpThread = std::thread([this] { ServeTcp(); });
  m_UdpThread = std::thread([this] { ServeUdp(); });
}

FakeVideoServer::~FakeVideoServer() {
  Stop();
}

// Sets the stop flag under the lock, then sets the atomic that WaitReadable checks and wakes
// sleepers. The accept thread is joined before m_ConnectionThreads is walked, since only that
// thread adds to the list; the joinable checks let Stop run again from the destructor.
void FakeVideoServer::Stop() {
  {
    std::lock_guard lock(m_Lock);
    m_bStop = true;
  }
  m_bStopping = true;
  m_Changed.notify_all();
  if (m_TcpThread.joinable())
    m_TcpThread.join();
  for (std::thread& thread : m_ConnectionThreads) {
    if (thread.joinable())
      thread.join();
  }
  if (m_UdpThread.joinable())
    m_UdpThread.join();
  m_Ports.listener.Reset();
  m_Ports.datagram.Reset();
}

void FakeVideoServer::InstallBuiltInHandlers() {
  // Credentials are checked only when a check is set; a missing user or password then fails as
  // well, and either failure is answered with status 202.
  m_Handlers["/Login.cgi"] = [this](const RecordedRequest& request) {
    LoginCheck check;
    {
      std::lock_guard lock(m_Lock);
      check = m_LoginCheck;
    }
    const auto user = request.Param("Username");
    const auto password = request.Param("Password");
    if (check && (!user || !password || !check(*user, *password)))
      return FakeReply::Status(202);
    // OpenSessionLocked changes the session counts, so it runs under the lock.
    std::lock_guard lock(m_Lock);
    return FakeReply::Text(OpenSessionLocked());
  };
  m_Handlers["/RequestStream.cgi"] = [this](const RecordedRequest&) {
    std::lock_guard lock(m_Lock);
    return FakeReply::Text(m_strStreamReply);
  };
  // A missing or unknown Option is answered with 203; otherwise the stored bytes form the body.
  m_Handlers["/GetSysCfg.cgi"] = [this](const RecordedRequest& request) {
    std::lock_guard lock(m_Lock);
    const auto option = request.Param("Option");
    const auto found = option ? m_Records.find(*option) : m_Records.end();
    if (found == m_Records.end())
      return FakeReply::Status(203);
    FakeReply reply;
    reply.body = found->second;
    return reply;
  };
  m_Handlers["/SetSysCfg.cgi"] = [this](const RecordedRequest& request) {
    std::lock_guard lock(m_Lock);
    const auto option = request.Param("Option");
    const auto found = option ? m_Records.find(*option) : m_Records.end();
    if (found == m_Records.end())
      return FakeReply::Status(203);
    // The record is replaced by the whole request body, whatever its length.
    found->second = request.body;
    return FakeReply::Status(200);
  };
  m_Handlers["/SyncServerTime.cgi"] = [](const RecordedRequest&) { return SyncServerTimeReply(); };
  m_Handlers["/RS485Cmd.cgi"] = [](const RecordedRequest&) { return FakeReply::Status(200); };
  m_Handlers["/UpgradeFirmware.cgi"] = [this](const RecordedRequest& request) {
    return m_pFirmware->Answer(request);
  };
  m_Handlers["/GetOnlineUser.cgi"] = [this](const RecordedRequest& request) {
    return m_pOnlineUsers->Answer(request);
  };
  m_Handlers["/GetLog.cgi"] = [this](const RecordedRequest& request) {
    return m_pServerLog->Answer(request);
  };
  // The connection closes with no bytes sent back.
  m_Handlers["/RebootServer.cgi"] = [](const RecordedRequest&) {
    FakeReply reply;
    reply.closeWithoutReply = true;
    return reply;
  };
}

// Replaces a built-in handler for the same path as well.
void FakeVideoServer::SetHandler(const std::string& path, FakeHandler handler) {
  std::lock_guard lock(m_Lock);
  m_Handlers[path] = std::move(handler);
}

void FakeVideoServer::SetRequestObserver(
    std::function<void(const RecordedRequest&, const FakeReply&)> observer) {
  std::lock_guard lock(m_Lock);
  m_RequestObserver = std::move(observer);
}

// Queued replies for a path go out in order, one per request and ahead of its handler; once they
// are used up, the handler answers again.
void FakeVideoServer::QueueReply(const std::string& path, FakeReply reply) {
  std::lock_guard lock(m_Lock);
  m_Queued[path].push_back(std::move(reply));
}

void FakeVideoServer::SetLoginReply(const std::string& body) {
  std::lock_guard lock(m_Lock);
  m_strLoginReply = body;
}

void FakeVideoServer::SetStreamReply(const std::string& body) {
  std::lock_guard lock(m_Lock);
  m_strStreamReply = body;
}

void FakeVideoServer::SetCredentials(const std::string& user, const std::string& password) {
  // Credentials are captured by value, so later changes to the caller's strings do not affect the
  // check.
  SetLoginCheck([user, password](const std::string& u, const std::string& p) {
    return u == user && p == password;
  });
}

void FakeVideoServer::SetLoginCheck(LoginCheck check) {
  std::lock_guard lock(m_Lock);
  m_LoginCheck = std::move(check);
}

void FakeVideoServer::SetConfigRecord(const std::string& option, std::vector<uint8_t> record) {
  std::lock_guard lock(m_Lock);
  m_Records[option] = std::move(record);
}

std::vector<uint8_t> FakeVideoServer::ConfigRecord(const std::string& option) const {
  std::lock_guard lock(m_Lock);
  const auto found = m_Records.find(option);
  // An unknown option gives an empty vector.
  return found == m_Records.end() ? std::vector<uint8_t>() : found->second;
}

std::vector<RecordedRequest> FakeVideoServer::Requests() const {
  std::lock_guard lock(m_Lock);
  return m_Requests;
}

// Compares the path alone, so requests with any query string match.
std::vector<RecordedRequest> FakeVideoServer::RequestsTo(const std::string& path) const {
  std::vector<RecordedRequest> found;
  for (auto& request : Requests()) {
    if (request.path == path)
      found.push_back(request);
  }
  return found;
}

bool FakeVideoServer::WaitForRequests(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_Requests.size() >= count; });
}

std::vector<std::string> FakeVideoServer::Datagrams() const {
  std::lock_guard lock(m_Lock);
  return m_Datagrams;
}

bool FakeVideoServer::WaitForDatagrams(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_Datagrams.size() >= count; });
}

void FakeVideoServer::NumberSessions() {
  std::lock_guard lock(m_Lock);
  m_bNumberSessions = true;
}

FakeVideoServer::SessionCount FakeVideoServer::Sessions() const {
  std::lock_guard lock(m_Lock);
  return m_Sessions;
}

std::vector<std::string> FakeVideoServer::OpenSessions() const {
  std::lock_guard lock(m_Lock);
  return m_SessionsOpen;
}

// True once at least `opened` sessions were opened and every open one has been closed by a
// datagram.
bool FakeVideoServer::WaitForSessionsEnded(std::size_t opened, milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout,
                            [&] { return m_Sessions.opened >= opened && m_Sessions.Open() == 0; });
}

// The caller holds m_Lock. Without numbering the login reply is sent unchanged. With numbering the
// ids run S1, S2 and so on, and the SESSION-ID value is replaced up to the next ';' or the end of
// the reply. Example: "SESSION-ID=AB;X=1;" becomes "SESSION-ID=S1;X=1;". When the key is absent,
// "SESSION-ID=S1;" is put in front. Upper keeps the length, so its offsets index the original
// text.
std::string FakeVideoServer::OpenSessionLocked() {
  if (!m_bNumberSessions)
    return m_strLoginReply;
  const std::string id = "S" + std::to_string(++m_Sessions.opened);
  m_SessionsOpen.push_back(id);
  std::string reply = m_strLoginReply;
  const std::string key = "SESSION-ID=";
  const std::size_t at = Upper(reply).find(key);
  if (at == std::string::npos)
    return key + id + ";" + reply;
  const std::size_t value = at + key.size();
  const std::size_t end = std::min(reply.find(';', value), reply.size());
  return reply.replace(value, end - value, id);
}

// A datagram ends a session only when, from the end of its head on, it has a "Connection: Close"
// line and a "Session: " line whose value is an open id. Each id ends once, and unknown ids are
// ignored.
void FakeVideoServer::NoteClosedSessionLocked(const std::string& datagram) {
  const std::size_t body = datagram.find("\r\n\r\n");
  if (body == std::string::npos ||
      datagram.find("\r\nConnection: Close\r\n", body) == std::string::npos)
    return;
  const std::string key = "Session: ";
  const std::size_t at = datagram.find(key, body);
  if (at == std::string::npos)
    return;
  const std::size_t value = at + key.size();
  const std::string id = datagram.substr(value, datagram.find("\r\n", value) - value);
  const auto open = std::find(m_SessionsOpen.begin(), m_SessionsOpen.end(), id);
  if (open == m_SessionsOpen.end())
    return;
  m_SessionsOpen.erase(open);
  ++m_Sessions.ended;
}

std::size_t FakeVideoServer::ConnectionCount() const {
  std::lock_guard lock(m_Lock);
  return m_nConnections;
}

// Session counts and swallowed datagrams are kept.
void FakeVideoServer::ClearRecords() {
  std::lock_guard lock(m_Lock);
  m_Requests.clear();
  m_Datagrams.clear();
  m_nConnections = 0;
}

void FakeVideoServer::BeginOutage() {
  std::lock_guard lock(m_Lock);
  m_bOutage = true;
}

void FakeVideoServer::EndOutage() {
  std::lock_guard lock(m_Lock);
  m_bOutage = false;
}

std::vector<std::string> FakeVideoServer::SwallowedDatagrams() const {
  std::lock_guard lock(m_Lock);
  return m_SwallowedDatagrams;
}

bool FakeVideoServer::WaitForSwallowedDatagrams(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_SwallowedDatagrams.size() >= count; });
}

bool FakeVideoServer::WaitForUnansweredConnections(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_nUnansweredConnections >= count; });
}

// The caller holds m_Lock; each connection refused during an outage is counted for
// WaitForUnansweredConnections.
bool FakeVideoServer::UnansweredInOutageLocked() {
  if (!m_bOutage)
    return false;
  ++m_nUnansweredConnections;
  return true;
}

bool FakeVideoServer::SwallowedInOutageLocked(const char* datagram, std::size_t length) {
  if (!m_bOutage)
    return false;
  m_SwallowedDatagrams.emplace_back(datagram, length);
  return true;
}

// True when the full duration passed without Stop.
bool FakeVideoServer::SleepUnlessStopped(milliseconds duration) const {
  std::unique_lock lock(m_Lock);
  return !m_Changed.wait_for(lock, duration, [&] { return m_bStop; });
}

// Loops over partial sends; false as soon as a send returns zero or fails.
bool FakeVideoServer::SendAll(int connection, const std::string& bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The handler is copied under the lock and run outside it, since the built-in handlers take m_Lock
// themselves.
FakeReply FakeVideoServer::Answer(const RecordedRequest& request) {
  FakeHandler handler;
  {
    std::lock_guard lock(m_Lock);
    auto queued = m_Queued.find(request.path);
    if (queued != m_Queued.end() && !queued->second.empty()) {
      FakeReply reply = std::move(queued->second.front());
      queued->second.pop_front();
      return reply;
    }
    const auto found = m_Handlers.find(request.path);
    if (found != m_Handlers.end())
      handler = found->second;
  }
  return handler ? handler(request) : FakeReply::Status(404);
}

void FakeVideoServer::ServeTcp() {
  for (;;) {
    {
      std::lock_guard lock(m_Lock);
      if (m_bStop || Clock::now() >= m_EndOfLife)
        return;
    }
    SocketFd connection = AcceptWithin(m_Ports.listener.Get(), kPollSliceMs);
    if (!connection)
      continue;
    std::lock_guard lock(m_Lock);
    // The socket drops at the end of the iteration, closing the connection unread; waiters are
    // woken so the unanswered count is seen.
    if (UnansweredInOutageLocked()) {
      m_Changed.notify_all();
      continue;  // closed unread as it goes
    }
    ++m_nConnections;
    // One thread per connection, so a delayed reply does not hold the others back.
    m_ConnectionThreads.emplace_back(
        [this, connection = std::move(connection)] { HandleConnection(connection.Get()); });
  }
}

// A head that never completes within the limits closes the connection with nothing recorded. A
// body cut short by a time-out or a close is still answered with whatever arrived. Bytes received
// past Content-Length stay in the body.
void FakeVideoServer::HandleConnection(int connection) {
  const auto deadline = Clock::now() + kRequestTimeLimit;
  std::string received;
  std::size_t headEnd = std::string::npos;
  char chunk[4096];
  while (headEnd == std::string::npos && received.size() < kMaxHead) {
    if (!WaitReadable(connection, deadline, m_bStopping))
      return;
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0)
      return;
    received.append(chunk, static_cast<std::size_t>(n));
    headEnd = received.find("\r\n\r\n");
  }
  if (headEnd == std::string::npos)
    return;
  RecordedRequest request = ParseHead(received.substr(0, headEnd + 4));
  std::size_t bodyLength = 0;
  if (const auto length = request.Header("Content-Length")) {
    // A value that is not a number reads as 0, so no body is awaited.
    bodyLength = std::min<std::size_t>(std::strtoul(length->c_str(), nullptr, 10), kMaxBody);
  }
  std::string body = received.substr(headEnd + 4);
  while (body.size() < bodyLength) {
    if (!WaitReadable(connection, deadline, m_bStopping))
      break;
    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0)
      break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  request.body.assign(body.begin(), body.end());
  // The reply is chosen before the request is recorded, so a handler never finds its own request
  // in Requests. Recording happens before any delay or sending.
  const FakeReply reply = Answer(request);
  std::function<void(const RecordedRequest&, const FakeReply&)> observer;
  {
    std::lock_guard lock(m_Lock);
    m_Requests.push_back(request);
    observer = m_RequestObserver;
  }
  m_Changed.notify_all();
  if (observer)
    observer(request, reply);

  // Stop during the delay ends the connection with no reply.
  if (reply.delay.count() > 0 && !SleepUnlessStopped(reply.delay))
    return;
  if (reply.closeWithoutReply)
    return;
  std::string bytes = reply.Serialize();
  // Truncation is applied before splitting, so cut points past the new end are clamped to it.
  if (reply.truncateAt)
    bytes.resize(std::min(*reply.truncateAt, bytes.size()));
  std::size_t sent = 0;
  // Cut points are byte offsets; those at or before the last cut are skipped. Example: 100 bytes
  // with splitAt {10, 40} go as 10, 30 and 60, with segmentPause after the first two pieces.
  for (const std::size_t cut : reply.splitAt) {
    const std::size_t end = std::min(cut, bytes.size());
    if (end <= sent)
      continue;
    if (!SendAll(connection, bytes.substr(sent, end - sent)))
      return;
    sent = end;
    if (!SleepUnlessStopped(reply.segmentPause))
      return;
  }
  if (sent < bytes.size() && !SendAll(connection, bytes.substr(sent)))
    return;
  // Keeps the connection open after the reply, reading and discarding, until the client closes,
  // Stop, or the request deadline.
  if (reply.holdOpenAfterReply) {
    // Until the client closes, bounded by the request's time limit.
    while (WaitReadable(connection, deadline, m_bStopping)) {
      if (::recv(connection, chunk, sizeof chunk, 0) <= 0)
        break;
    }
  }
}

void FakeVideoServer::ServeUdp() {
  // Large enough to take any UDP datagram whole.
  char datagram[65536];
  for (;;) {
    {
      std::lock_guard lock(m_Lock);
      if (m_bStop || Clock::now() >= m_EndOfLife)
        return;
    }
    if (!PollFor(m_Ports.datagram.Get(), POLLIN, kPollSliceMs))
      continue;
    // A zero-length datagram is recorded as an empty string.
    const ssize_t n = ::recv(m_Ports.datagram.Get(), datagram, sizeof datagram, 0);
    if (n < 0)
      continue;
    {
      std::lock_guard lock(m_Lock);
      if (!SwallowedInOutageLocked(datagram, static_cast<std::size_t>(n))) {
        m_Datagrams.emplace_back(datagram, static_cast<std::size_t>(n));
        NoteClosedSessionLocked(m_Datagrams.back());
      }
    }
    m_Changed.notify_all();
  }
}

}  // namespace fakes
