/*
 * Serves a loopback stream port for tests. A TCP listener thread and a UDP thread each wait for a
 * start request that ends in a "Start Play" line, parse and record it, and check it against the
 * refused commands; an accepted request starts a stream thread that runs Stream. Stream copies the
 * clip and the scripted settings under m_Lock, turns each frame into packets with Packetize, and
 * restamps them for loops, clock steps and gaps. It hands the packets to a Sender, which applies
 * the StreamFaults to each packet before writing to the connection or sending a datagram to the
 * peer. Every wait polls in short slices and ends on Stop, EndStreams, an outage or the end of the
 * server's life time.
 */
#include "fake_stream_server.h"

#include "fakes/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace fakes {

namespace {

// Every socket wait is cut into slices this long, so the stop, outage and stream-end flags are
// seen within about 20 ms.
constexpr int kPollSliceMs = 20;
// Reading a TCP start request stops once this many bytes are in; the request is used only if its
// end marker is among them.
constexpr std::size_t kMaxRequestBytes = 4096;

// Returns the text after the first `key` at or after `from`, up to the next CRLF or the end of the
// text. It returns empty when the key is absent, so a missing line and an empty one look alike.
// Example: key "Host: " in "Host: a\r\nX" gives "a".
std::string LineValue(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos)
    return {};
  const std::size_t begin = at + key.size();
  const std::size_t end = text.find("\r\n", begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A "Start Play" line alone makes a request complete; TCP reading stops on it and UDP datagrams
// without it are ignored.
bool Complete(const std::string& request) {
  return request.find("Start Play\r\n") != std::string::npos;
}

}  // namespace

// Each header takes its first occurrence in the text, while every "Command: " line is kept in
// order, so a request naming two commands lists both.
StreamStartRequest ParseStreamStartRequest(const std::string& raw, bool udp) {
  StreamStartRequest r;
  r.udp = udp;
  r.raw = raw;
  r.host = LineValue(raw, "Host: ");
  r.contentLength = LineValue(raw, "Content-Lentght: ");
  r.session = LineValue(raw, "Session: ");
  // Each search resumes one character past the last hit, and LineValue is given that hit's offset,
  // so each command reads its own line.
  for (std::size_t at = raw.find("Command: "); at != std::string::npos;
       at = raw.find("Command: ", at + 1)) {
    r.commands.push_back(LineValue(raw, "Command: ", at));
  }
  return r;
}

// Sends one stream's packets with the faults applied, on a TCP connection or to a UDP peer.
class FakeStreamServer::Sender {
 public:
  // The peer is read only for UDP; on TCP it is null and m_peer stays zeroed.
  Sender(FakeStreamServer& server, int socket, bool udp, const sockaddr_in* peer)
      : m_server(server), m_socket(socket), m_udp(udp) {
    if (peer != nullptr)
      m_peer = *peer;
  }

  // False once the connection is to end (disconnect fault, error, stop).
  bool Send(ByteVector packet) {
    // The packet's number within this connection, counted from 0 and taken before any fault, so
    // dropped or reordered packets still use up their number and fault sets name packets of the
    // clean stream.
    const std::uint32_t n = m_index++;
    const StreamFaults& f = m_faults;
    // Returning false ends the stream before packet n is put, so disconnectBeforePacket 0 ends it
    // before any packet goes out.
    if (n == f.disconnectBeforePacket)
      return false;
    // Bytes waiting from coalescing are written before the pause or hold, so the client has
    // everything sent so far before the stall.
    if (n == f.pauseBeforePacket && !Flush())
      return false;
    if (n == f.pauseBeforePacket && !m_server.SleepUnlessStopped(f.pause))
      return false;
    // The hold lasts until ReleaseHold, Stop or the end of life; only a release lets the stream go
    // on.
    if (n == f.holdBeforePacket && (!Flush() || !m_server.WaitForRelease()))
      return false;
    // Noise replaces the packet before the other faults run, so a garbage packet can still be cut,
    // dropped, reordered or duplicated.
    if (f.garbage)
      packet = Noise();
    // From the first gap packet on, this and every later sequence field is raised by the count of
    // gaps passed; gap {3, 7} adds 1 from packet 3 and 2 from packet 7.
    if (f.gap.count(n) != 0)
      ++m_sequenceShift;
    // Only packets with bit 0x10 of byte 6 set are shifted; ShiftSequence finds their sequence
    // field.
    if (m_sequenceShift != 0 && (packet[6] & 0x10) != 0)
      ShiftSequence(packet);
    // Zeroing the low byte turns the little-endian mark word 1 into 0.
    if (f.wrongMark.count(n) != 0)
      packet[0] = 0;
    // Bytes 2 and 3 hold the little-endian total length; 1461 is written as 0xB5 then 0x05.
    if (f.oversize.count(n) != 0) {
      packet[2] = static_cast<std::uint8_t>(1461 & 0xFF);
      packet[3] = static_cast<std::uint8_t>(1461 >> 8);
    }
    // The bytes are halved after the length field is set, so the header still claims the full
    // length. With cutEvery 3, packets 2, 5, 8 and so on are cut, because (n + 1) % 3 == 0 for
    // them.
    if (f.truncated.count(n) != 0 || (f.cutEvery != 0 && (n + 1) % f.cutEvery == 0))
      packet.resize(packet.size() / 2);
    if (f.runt.count(n) != 0)
      packet.resize(std::min<std::size_t>(packet.size(), 8));
    if (f.drop.count(n) != 0)
      return true;
    // A reordered packet waits in m_held and goes out right after the next packet that gets
    // through.
    if (f.reorder.count(n) != 0) {
      m_held = std::move(packet);
      return true;
    }
    // A duplicated packet is put twice in a row; each copy counts in PacketsSent.
    const int copies = f.duplicate.count(n) != 0 ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      if (!Put(packet))
        return false;
    }
    // m_held is moved out and cleared before it is put, so it goes out once even if that Put
    // fails.
    if (!m_held.empty()) {
      ByteVector held = std::move(m_held);
      m_held.clear();
      if (!Put(held))
        return false;
    }
    return true;
  }

  // Writes any coalesced bytes as one write and returns true when none are waiting. Stream calls
  // this after each frame, so an odd last packet of a frame is not kept back until the next frame.
  bool Flush() {
    if (m_pending.empty())
      return true;
    ByteVector bytes = std::move(m_pending);
    m_pending.clear();
    return Write(bytes);
  }

  // Stream sets this under the server lock before the first Send; afterwards only this Sender's
  // thread reads it.
  StreamFaults m_faults;

 private:
  // The sequence field sits after the 8-byte header plus 2 bytes for each of flags 0x02, 0x04 and
  // 0x08 in byte 6. Flags 0x12, for example, put it at byte 10. The little-endian sum is cut to 16
  // bits, so 65535 + 1 becomes 0.
  void ShiftSequence(ByteVector& packet) {
    std::size_t at = 8;
    if (packet[6] & 0x02)
      at += 2;
    if (packet[6] & 0x04)
      at += 2;
    if (packet[6] & 0x08)
      at += 2;
    const auto seq =
        static_cast<std::uint16_t>((packet[at] | (packet[at + 1] << 8)) + m_sequenceShift);
    packet[at] = static_cast<std::uint8_t>(seq & 0xFF);
    packet[at + 1] = static_cast<std::uint8_t>(seq >> 8);
  }

  bool Put(const ByteVector& packet) {
    // Counted when the packet is handed on, before it is known to reach the socket; duplicates and
    // the reordered packet each count.
    m_server.m_nPacketsSent.fetch_add(1);
    // On UDP each packet is one datagram; coalescing and splitBytes apply to TCP alone.
    if (m_udp) {
      return ::sendto(m_socket, packet.data(), packet.size(), MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer) >= 0;
    }
    // Packets pair up into one write: the first is kept, and the second flushes both. A lone last
    // packet waits for the next Flush.
    if (m_faults.coalesce) {
      m_pending.insert(m_pending.end(), packet.begin(), packet.end());
      return (++m_coalesced % 2 == 0) ? Flush() : true;
    }
    return Write(packet);
  }

  // Writes the bytes in pieces of splitBytes (the whole buffer when 0), with a 2 ms pause after
  // each piece so they tend to arrive as separate reads. Example: 10 bytes with splitBytes 4 go as
  // 4, 4 and 2. Each piece gets up to 1,000 polls of 20 ms, about 20 s, after which the connection
  // counts as failed.
  bool Write(const ByteVector& bytes) {
    const std::size_t piece = m_faults.splitBytes == 0 ? bytes.size() : m_faults.splitBytes;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t n = std::min(piece, bytes.size() - at);
      std::size_t done = 0;
      for (int tries = 0; done < n && tries < 1000; ++tries) {
        if (m_server.m_bStopping.load())
          return false;
        // A poll time-out uses up one try and the loop polls again; send is called only when the
        // socket can take bytes.
        if (!PollFor(m_socket, POLLOUT, kPollSliceMs))
          continue;
        const ssize_t sent = ::send(m_socket, bytes.data() + at + done, n - done, MSG_NOSIGNAL);
        // A send of zero or fewer bytes ends the stream; a partial send goes on from `done`.
        if (sent <= 0)
          return false;
        done += static_cast<std::size_t>(sent);
      }
      if (done < n)
        return false;
      if (m_faults.splitBytes != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // 9 to 1,460 random bytes; the first little-endian word is never 1 (the packet mark).
  ByteVector Noise() {
    std::uniform_int_distribution<std::size_t> length(9, kMaxPacketBytes);
    std::uniform_int_distribution<int> byte(0, 255);
    // The length and the bytes come from the same fixed-seed generator, so each Sender's run of
    // noise repeats from run to run.
    ByteVector noise(length(m_noise));
    for (std::uint8_t& b : noise)
      b = static_cast<std::uint8_t>(byte(m_noise));
    if (noise[0] == 1 && noise[1] == 0)
      noise[0] = 2;
    return noise;
  }

  FakeStreamServer& m_server;
  int m_socket;
  std::mt19937 m_noise{20260307};
  bool m_udp;
  sockaddr_in m_peer{};
  std::uint32_t m_index = 0;
  // Grows by one for each gap packet passed. It is 16 bits, so the shift wraps the same way the
  // sequence field does.
  std::uint16_t m_sequenceShift = 0;
  // The reordered packet that waits for the next one put; empty when none waits.
  ByteVector m_held;
  ByteVector m_pending;
  // Counts the packets that went into m_pending, so every second one triggers a flush.
  std::uint32_t m_coalesced = 0;
};

// The ports are bound before the threads start, since both serving loops read m_Ports.
FakeStreamServer::FakeStreamServer(std::chrono::seconds lifeTime)
    : m_EndOfLife(std::chrono::steady_clock::now() + lifeTime) {
  m_Ports = BindLoopbackPorts("fake stream server");
  m_TcpThread = std::thread([this] { ServeTcp(); });
  m_UdpThread = std::thread([this] { ServeUdp(); });
}

FakeStreamServer::~FakeStreamServer() {
  Stop();
}

// Sets both stop flags under the lock and wakes every sleeper. It then joins the two listener
// threads before taking the stream-thread list, so no listener can add a thread after the swap. A
// second call finds m_bStop set and the TCP thread joined, and returns early.
void FakeStreamServer::Stop() {
  {
    std::lock_guard lock(m_Lock);
    if (m_bStop && !m_TcpThread.joinable())
      return;
    m_bStop = true;
    m_bStopping = true;
  }
  m_Changed.notify_all();
  if (m_TcpThread.joinable())
    m_TcpThread.join();
  if (m_UdpThread.joinable())
    m_UdpThread.join();
  std::vector<std::thread> streams;
  {
    std::lock_guard lock(m_Lock);
    streams.swap(m_StreamThreads);
  }
  for (auto& t : streams)
    t.join();
  // The sockets close only after every thread that uses them has been joined.
  m_Ports.listener.Reset();
  m_Ports.datagram.Reset();
}

void FakeStreamServer::SetVideoClip(std::vector<ClipFrame> clip) {
  std::lock_guard lock(m_Lock);
  m_VideoClip = std::move(clip);
}
void FakeStreamServer::SetAudioClip(std::vector<ClipFrame> clip) {
  std::lock_guard lock(m_Lock);
  m_AudioClip = std::move(clip);
}
void FakeStreamServer::SetJpegClip(std::vector<ClipFrame> clip) {
  std::lock_guard lock(m_Lock);
  m_JpegClip = std::move(clip);
}
void FakeStreamServer::EndStreams() {
  // Each stream reads this count when it starts and ends once the count changes, so only streams
  // already under way end; later streams take the new count as their baseline.
  m_nStreamEnds.fetch_add(1);
}
// Stream reads these settings once at its start, so a change reaches only streams started
// afterwards.
void FakeStreamServer::SetLoops(std::uint32_t loops, bool closeAtEnd) {
  std::lock_guard lock(m_Lock);
  m_nLoops = loops;
  m_bCloseAtEnd = closeAtEnd;
}
void FakeStreamServer::SetFrameInterval(std::chrono::milliseconds interval) {
  std::lock_guard lock(m_Lock);
  m_FrameInterval = interval;
}
void FakeStreamServer::SetAlarmFrames(std::set<std::uint32_t> frames) {
  std::lock_guard lock(m_Lock);
  m_AlarmFrames = std::move(frames);
}
void FakeStreamServer::SetAlarmSpans(std::vector<FrameSpan> spans) {
  std::lock_guard lock(m_Lock);
  m_AlarmSpans = std::move(spans);
}
void FakeStreamServer::SetClockSteps(std::vector<ClockStep> steps) {
  std::lock_guard lock(m_Lock);
  m_ClockSteps = std::move(steps);
}
void FakeStreamServer::SetGaps(std::vector<StreamGap> gaps) {
  std::lock_guard lock(m_Lock);
  m_Gaps = std::move(gaps);
}
// The flag is never reset, so any hold reached after the release passes straight through.
void FakeStreamServer::ReleaseHold() {
  {
    std::lock_guard lock(m_Lock);
    m_bHoldReleased = true;
  }
  m_Changed.notify_all();
}
void FakeStreamServer::BeginOutage() {
  // Atomic and unlocked; the serving loops and streams poll it between slices and frames.
  m_bOutage = true;
}
void FakeStreamServer::EndOutage() {
  m_bOutage = false;
}
void FakeStreamServer::SetFaults(StreamFaults faults) {
  std::lock_guard lock(m_Lock);
  m_Faults = std::move(faults);
}
void FakeStreamServer::SetPacketOptions(PacketOptions options) {
  std::lock_guard lock(m_Lock);
  m_Options = options;
}

std::vector<StreamStartRequest> FakeStreamServer::Requests() const {
  std::lock_guard lock(m_Lock);
  return m_Requests;
}

// Record notifies m_Changed, so this wakes on each recorded request; it returns false on a
// time-out.
bool FakeStreamServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_Requests.size() >= count; });
}

std::vector<std::chrono::steady_clock::time_point> FakeStreamServer::FrameSentTimes() const {
  std::lock_guard lock(m_Lock);
  return m_FrameSent;
}

bool FakeStreamServer::WaitForStreamsDone(std::size_t streams,
                                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_Lock);
  return m_Changed.wait_for(lock, timeout, [&] { return m_nStreamsDone >= streams; });
}

bool FakeStreamServer::SleepUnlessStopped(std::chrono::milliseconds duration) const {
  // The wait is also bounded by the server's life time and ends early on Stop.
  return SleepUntilUnlessStopped(std::chrono::steady_clock::now() + duration);
}

// Waits until `when` or the end of life, whichever comes first, waking early only on Stop. It
// returns false when stopped or when the life time is spent, which tells the calling stream to
// end.
bool FakeStreamServer::SleepUntilUnlessStopped(std::chrono::steady_clock::time_point when) const {
  std::unique_lock lock(m_Lock);
  const auto until = std::min(when, m_EndOfLife);
  m_Changed.wait_until(lock, until, [&] { return m_bStop; });
  return !m_bStop && std::chrono::steady_clock::now() < m_EndOfLife;
}

// Bounded by the server's life time; true only when ReleaseHold was called and Stop was not.
bool FakeStreamServer::WaitForRelease() const {
  std::unique_lock lock(m_Lock);
  m_Changed.wait_until(lock, m_EndOfLife, [&] { return m_bStop || m_bHoldReleased; });
  return !m_bStop && m_bHoldReleased;
}

// Every start request is recorded, refused ones included; waiters are woken after the lock is
// released.
void FakeStreamServer::Record(const StreamStartRequest& request) {
  {
    std::lock_guard lock(m_Lock);
    m_Requests.push_back(request);
  }
  m_Changed.notify_all();
}

void FakeStreamServer::RefuseStarts(std::set<std::string> commands, std::string tcpReply) {
  std::lock_guard lock(m_Lock);
  m_RefusedStarts = std::move(commands);
  m_RefusalReply = std::move(tcpReply);
}

// Only the lookup runs under the lock; the count is atomic. With an empty set, none_of is true for
// any request, so nothing is refused.
bool FakeStreamServer::Refuses(const StreamStartRequest& request) {
  {
    std::lock_guard lock(m_Lock);
    const auto refused = [this](const std::string& command) {
      return m_RefusedStarts.count(command) != 0;
    };
    if (std::none_of(request.commands.begin(), request.commands.end(), refused))
      return false;
  }
  m_nStartsRefused.fetch_add(1);
  return true;
}

// Accepts at most one connection per poll slice. During an outage the accepted socket is dropped
// at the end of the iteration, which closes it unread and unrecorded. Each other connection gets a
// stream thread that owns its socket.
void FakeStreamServer::ServeTcp() {
  while (!m_bStopping.load() && std::chrono::steady_clock::now() < m_EndOfLife) {
    SocketFd accepted = AcceptWithin(m_Ports.listener.Get(), kPollSliceMs);
    if (!accepted || m_bOutage.load())
      continue;
    // Each packet goes out when it is written, as the device sends them.
    const int noDelay = 1;
    ::setsockopt(accepted.Get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::lock_guard lock(m_Lock);
    // The lambda owns the socket, so the connection closes when the thread's function returns,
    // whether after a refusal, an unfinished request or the end of the stream.
    m_StreamThreads.emplace_back([this, accepted = std::move(accepted)] {
      const int connection = accepted.Get();
      std::string request;
      char buffer[512];
      // The start request must complete within 5 s and kMaxRequestBytes and before Stop; a close
      // or receive error also ends the reading.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!Complete(request) && request.size() < kMaxRequestBytes &&
             std::chrono::steady_clock::now() < deadline && !m_bStopping.load()) {
        if (!PollFor(connection, POLLIN, kPollSliceMs))
          continue;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // A request that never reached its end marker is neither recorded nor answered.
      if (Complete(request)) {
        const StreamStartRequest parsed = ParseStreamStartRequest(request, false);
        Record(parsed);
        if (Refuses(parsed)) {
          std::string reply;
          {
            std::lock_guard lock(m_Lock);
            reply = m_RefusalReply;
          }
          ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
          return;  // the connection closes with the thread's socket
        }
        Stream(connection, false, nullptr, 0, parsed);
      }
    });
  }
}

// Start requests arrive as whole datagrams on the shared UDP socket. Each accepted request starts
// a stream thread that sends back to the sender's address through that same socket.
void FakeStreamServer::ServeUdp() {
  char datagram[2048];
  while (!m_bStopping.load() && std::chrono::steady_clock::now() < m_EndOfLife) {
    if (!PollFor(m_Ports.datagram.Get(), POLLIN, kPollSliceMs))
      continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const ssize_t n = ::recvfrom(m_Ports.datagram.Get(), datagram, sizeof datagram, 0,
                                 reinterpret_cast<sockaddr*>(&peer), &length);
    // During an outage a start datagram is read and dropped without being recorded.
    if (n <= 0 || m_bOutage.load())
      continue;
    const std::string text(datagram, static_cast<std::size_t>(n));
    if (!Complete(text))
      continue;
    const StreamStartRequest parsed = ParseStreamStartRequest(text, true);
    Record(parsed);
    if (Refuses(parsed))
      continue;
    // A request repeated while the peer's stream runs (the client re-sends until data
    // arrives) starts nothing new.
    std::lock_guard lock(m_Lock);
    // Keyed by the peer's port alone. The port is freed when its stream thread ends, so a later
    // request from that port starts a new stream.
    if (!m_ActiveUdpPorts.insert(peer.sin_port).second)
      continue;
    m_StreamThreads.emplace_back([this, peer, parsed] {
      // The peer is captured by value, so the pointer passed here stays valid for the whole
      // stream.
      Stream(m_Ports.datagram.Get(), true, &peer, sizeof peer, parsed);
      std::lock_guard done(m_Lock);
      m_ActiveUdpPorts.erase(peer.sin_port);
    });
  }
}

// The settings are copied once under the lock, so Set calls made after a stream starts affect only
// later streams; the stream itself runs without holding the lock.
void FakeStreamServer::Stream(int socket, bool udp, const void* peer, std::size_t,
                              const StreamStartRequest& request) {
  std::vector<ClipFrame> clip;
  std::uint32_t loops = 0;
  bool closeAtEnd = false;
  std::chrono::milliseconds interval{0};
  std::set<std::uint32_t> alarms;
  std::vector<FrameSpan> alarmSpans;
  std::vector<ClockStep> clockSteps;
  std::vector<StreamGap> gaps;
  PacketOptions options;
  Sender sender(*this, socket, udp, static_cast<const sockaddr_in*>(peer));
  {
    std::lock_guard lock(m_Lock);
    const bool audio = std::find(request.commands.begin(), request.commands.end(), "Audio") !=
                       request.commands.end();
    const bool jpeg = std::find(request.commands.begin(), request.commands.end(), "Jpeg") !=
                      request.commands.end();
    // Audio takes precedence over Jpeg. A Jpeg request gets the video clip while no Jpeg clip is
    // set, and any other request gets the video clip.
    clip = audio ? m_AudioClip : jpeg && !m_JpegClip.empty() ? m_JpegClip : m_VideoClip;
    loops = m_nLoops;
    closeAtEnd = m_bCloseAtEnd;
    interval = m_FrameInterval;
    alarms = m_AlarmFrames;
    alarmSpans = m_AlarmSpans;
    clockSteps = m_ClockSteps;
    gaps = m_Gaps;
    options = m_Options;
    // With udpOnly set, a TCP stream gets default StreamFaults, in which every fault is off.
    sender.m_faults = m_Faults.udpOnly && !udp ? StreamFaults{} : m_Faults;
  }
  const std::uint32_t ends = m_nStreamEnds.load();
  // Each loop's stamps go on from the last loop's, one frame's step further.
  const std::uint32_t step = clip.size() > 1 ? clip[1].pts - clip[0].pts : 3003;
  // Example: a clip stamped 0, 3000 and 6000 has a step of 3000 and a span of 9000, so loop 1
  // stamps its frames 9000, 12000 and 15000. For a one-frame clip the step is taken as 3003.
  const std::uint32_t loopSpan = clip.empty() ? 0 : clip.back().pts - clip.front().pts + step;
  // Carried across every frame and loop of the stream and passed to Packetize with each frame.
  std::uint16_t sequence = 0;
  bool alive = true;
  auto due = std::chrono::steady_clock::now();
  // Counts frames over all loops and is used by alarm spans, clock steps and gaps; alarm frames
  // use the clip index i, so they repeat in every loop.
  std::uint32_t sent = 0;  // frames of this stream so far
  // Sends one frame's packets and notes it sent.
  const auto sendFrame = [&](std::vector<ByteVector>& packets) {
    bool ok = true;
    for (ByteVector& packet : packets) {
      if (!(ok = sender.Send(std::move(packet))))
        break;
    }
    if (ok)
      ok = sender.Flush();
    {
      std::lock_guard lock(m_Lock);
      m_FrameSent.push_back(std::chrono::steady_clock::now());
    }
    m_nFramesSent.fetch_add(1);
    return ok;
  };
  // Frames of a gap's held range, sent as a burst right before the first frame after the range.
  std::vector<std::vector<ByteVector>> held;  // a stalled connection's frames
  for (std::uint32_t loop = 0; alive && loop < loops; ++loop) {
    for (std::uint32_t i = 0; alive && i < clip.size(); ++i, ++sent) {
      PacketOptions frameOptions = options;
      const bool inSpan = std::any_of(alarmSpans.begin(), alarmSpans.end(), [sent](const auto& s) {
        return s.first <= sent && sent < s.end;
      });
      if (alarms.count(i) != 0 || inSpan)
        frameOptions.statusA = 1;
      ClipFrame frame = clip[i];
      std::uint32_t pts = frame.pts + loop * loopSpan;
      // Every step whose fromFrame has been reached adds its ticks, so steps add up. Negative
      // ticks are cast to unsigned and wrap, which subtracts them.
      for (const ClockStep& step : clockSteps) {
        if (step.fromFrame <= sent)
          pts += static_cast<std::uint32_t>(step.ticks);
      }
      bool holds = false;
      // A frame is held while sent is in [fromFrame, fromFrame + heldFrames); from the end of that
      // range on, its stamp moves droppedFrames steps later. Example: fromFrame 10, heldFrames 2,
      // droppedFrames 3. Frames 10 and 11 are held. Frame 12 is stamped 3 steps later and waits a
      // further 3 intervals, then goes out with 10 and 11 first.
      for (const StreamGap& gap : gaps) {
        const std::uint32_t after = gap.fromFrame + gap.heldFrames;
        holds = holds || (gap.fromFrame <= sent && sent < after);
        if (after <= sent)
          pts += gap.droppedFrames * step;
        // The device makes and drops the frames of the gap before it sends again.
        if (after == sent && interval.count() > 0) {
          due += gap.droppedFrames * interval;
          alive = SleepUntilUnlessStopped(due);
        }
      }
      // Frames whose stamp did not change are packetized as they are.
      if (pts != frame.pts)
        RestampFrame(frame, pts);
      std::vector<ByteVector> packets = Packetize(frame, sequence, frameOptions);
      // Only frames of two or more packets lose their last one; a single-packet frame is sent
      // whole.
      if (sender.m_faults.neverComplete && packets.size() > 1)
        packets.pop_back();
      if (holds) {
        held.push_back(std::move(packets));
      } else {
        for (auto& frameHeld : held)
          alive = alive && sendFrame(frameHeld);
        held.clear();
        alive = alive && sendFrame(packets);
      }
      // Frames go out on the stream's own clock, one interval after the one before, as a
      // device sends them; after a stall (a fault's pause) the clock starts again from now.
      if (alive && interval.count() > 0) {
        due += interval;
        // When more than four intervals behind, the clock restarts from now instead of sending the
        // backlog in a burst.
        if (std::chrono::steady_clock::now() > due + 4 * interval)
          due = std::chrono::steady_clock::now();
        alive = SleepUntilUnlessStopped(due);
      }
      // Checked after every frame: Stop, a new EndStreams or an outage ends the stream.
      if (m_bStopping.load() || m_nStreamEnds.load() != ends || m_bOutage.load())
        alive = false;
    }
  }
  {
    std::lock_guard lock(m_Lock);
    // Counted as done before the silent wait, so WaitForStreamsDone returns while the connection
    // still stays open.
    ++m_nStreamsDone;
  }
  m_Changed.notify_all();
  // Silent until the client goes or the server stops (a TCP connection only).
  while (!udp && alive && !closeAtEnd && !m_bStopping.load() && m_nStreamEnds.load() == ends &&
         !m_bOutage.load() && std::chrono::steady_clock::now() < m_EndOfLife) {
    // Anything the client sends is read and discarded; only a close or a receive error ends the
    // wait.
    if (PollFor(socket, POLLIN, kPollSliceMs)) {
      char scratch[256];
      if (::recv(socket, scratch, sizeof scratch, 0) <= 0)
        break;
    }
  }
}

}  // namespace fakes
