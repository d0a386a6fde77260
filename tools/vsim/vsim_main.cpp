// vsim: a simulated video server on 127.0.0.1. It answers the login and CGI requests on a web
// port and streams looping fixture clips on its stream port, over TCP and UDP, until its run time
// is over: "Mpeg4" requests get the MPEG-4 clip, "Jpeg" requests the JPEG clip, "Audio" an audio
// stream; the stream reply gives both sizes and the user level.
//
//   vsim [--jpeg] [--clip FILE --width W --height H] [--jpeg-clip FILE --jpeg-width W
//        --jpeg-height H] [--level N] [--interval MS] [--seconds N] [--off-row-config]
//        [--verbose] [--reports] [--clock-step SECONDS@AFTER]... [--alarm AFTER+SECONDS]...
//        [--gap SECONDS@AFTER]... [--stall SECONDS@AFTER]... [--cut-every N]
//        [--stream-requests refuse|cut|slow[@AFTER]] [--outage SECONDS@AFTER]...
//        [--refuse-start mpeg4|jpeg|audio]...
//
// --jpeg announces the JPEG format and makes --clip replace the JPEG clip (else the MPEG-4 one).
// --jpeg-clip replaces the JPEG clip beside a --clip that replaces the MPEG-4 one, so that both
// sizes are of one's choice (a device whose pictures the client cannot show in either format).
// Logins (and the LAN search's set-IP and reset) are checked against the accounts it serves:
// the login window's built-in one and those of its SECURE record. It serves and stores the
// sample configuration records, made to agree with what it serves: the clips' sizes, its address
// and its ports (--off-row-config: the sample with values no row of the configuration pages
// stands for). It lists three online users and serves a day's event log (which the log page can
// erase). It answers the LAN search on UDP 7777 and takes firmware uploads, printing what it
// receives, as it prints each stream request. --verbose
// prints every web request it answers (with the RS485 frames of the panel keys); --reports prints
// each receiver report the client sends (its frame rate among them) with the seconds since start
// and the frames sent since the report before (all streams together). --clock-step steps the
// device's clock: from AFTER seconds into each stream on, its frames are stamped SECONDS later
// (earlier for a negative number), as a time server or summer time sets a device's clock.
// --alarm raises an alarm (status word A) in each stream from AFTER seconds into it for SECONDS
// seconds. --gap pauses each stream from AFTER seconds into it for SECONDS seconds, as a device
// does that drops what it cannot send: nothing is stamped or sent meanwhile, and the stream
// resumes in real time. --stall stalls each stream's connection from AFTER seconds into it for
// SECONDS seconds: the device keeps the frames of the stall's first second and drops the rest,
// then sends the kept ones in a burst right before the live ones. All four may be given more
// than once; the seconds count the stream's frames at its interval. --cut-every N cuts every
// Nth packet of each stream short (its first half is sent), over TCP and UDP, as a damaging
// link does. --stream-requests answers the stream requests ("/RequestStream.cgi") from AFTER
// seconds of its run on (from the start without @AFTER) with a refusal (status 203), by closing
// the connection without a reply (cut), or 6 s late (slow, longer than the client waits), as a
// device does that takes logins but has no stream to give. --outage takes the device away from
// AFTER seconds of its run on for SECONDS seconds, as a link that goes down does: its streams
// end (a TCP stream's connection closes, a UDP stream goes silent), no request is answered and
// every datagram the client sends meanwhile is lost; it may be given more than once.
// --refuse-start refuses the start of that stream while it serves the others, as a device does
// that serves MPEG-4 only (asked for JPEG) or takes no video starts for a while: over TCP it
// answers "HTTP/1.1 403 Forbidden" and closes the stream's connection, over UDP it ignores the
// start; it may be given for more than one stream. Every accepted login opens a session of its
// own id; vsim prints how many are open whenever a login opens one or the client tells one
// ended, and when an outage begins or ends.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/fake_config_server.h"
#include "fakes/fake_stream_server.h"
#include "fakes/fake_video_server.h"
#include "fakes/served_config.h"
#include "fakes/stream_packets.h"
#include "vsim_device_tools.h"
#include "vsim_request_log.h"

namespace {

struct Options {
  bool jpeg = false;
  std::string clip;
  int width = 0;
  int height = 0;
  std::string jpegClip;
  int jpegWidth = 0;
  int jpegHeight = 0;
  int level = 30;
  int intervalMs = 33;
  long seconds = 600;
  bool offRowConfig = false;
  bool verbose = false;
  bool reports = false;
  struct Step {
    long seconds = 0;
    long after = 0;
  };
  std::vector<Step> clockSteps;
  struct Alarm {
    long after = 0;
    long seconds = 0;
  };
  std::vector<Alarm> alarms;
  std::vector<Step> gaps;
  std::vector<Step> stalls;
  long cutEvery = 0;
  std::string streamRequestFault;  // "", "refuse", "cut" or "slow"
  long streamRequestFaultAfter = 0;
  std::vector<Step> outages;
  std::set<std::string> refusedStarts;  // the start requests' commands: "Mpeg4", "Jpeg", "Audio"
};

struct Clip {
  std::string file;
  int width = 0;
  int height = 0;
};

constexpr long kMaxSeconds = 86400;

// "A<sep>B" as two whole numbers (the first may be negative when signed is true).
bool ParsePair(const std::string& text, char sep, bool firstSigned, long& a, long& b) {
  const std::size_t at = text.find(sep, 1);
  if (at == std::string::npos || at + 1 >= text.size())
    return false;
  char* end = nullptr;
  const std::string first = text.substr(0, at);
  const std::string second = text.substr(at + 1);
  a = std::strtol(first.c_str(), &end, 10);
  if (*end != '\0' || first.empty() || (!firstSigned && a < 0))
    return false;
  b = std::strtol(second.c_str(), &end, 10);
  return *end == '\0' && b >= 0 && a > -kMaxSeconds && a < kMaxSeconds && b <= kMaxSeconds;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--jpeg") {
      o.jpeg = true;
    } else if (arg == "--clip" && hasValue) {
      o.clip = argv[++i];
    } else if (arg == "--width" && hasValue) {
      o.width = std::atoi(argv[++i]);
    } else if (arg == "--height" && hasValue) {
      o.height = std::atoi(argv[++i]);
    } else if (arg == "--jpeg-clip" && hasValue) {
      o.jpegClip = argv[++i];
    } else if (arg == "--jpeg-width" && hasValue) {
      o.jpegWidth = std::atoi(argv[++i]);
    } else if (arg == "--jpeg-height" && hasValue) {
      o.jpegHeight = std::atoi(argv[++i]);
    } else if (arg == "--level" && hasValue) {
      o.level = std::atoi(argv[++i]);
    } else if (arg == "--interval" && hasValue) {
      o.intervalMs = std::atoi(argv[++i]);
    } else if (arg == "--off-row-config") {
      o.offRowConfig = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--reports") {
      o.reports = true;
    } else if (arg == "--seconds" && hasValue) {
      o.seconds = std::atol(argv[++i]);
    } else if (arg == "--clock-step" && hasValue) {
      Options::Step step;
      if (!ParsePair(argv[++i], '@', true, step.seconds, step.after))
        return false;
      o.clockSteps.push_back(step);
    } else if ((arg == "--gap" || arg == "--stall") && hasValue) {
      Options::Step gap;
      if (!ParsePair(argv[++i], '@', false, gap.seconds, gap.after))
        return false;
      (arg == "--gap" ? o.gaps : o.stalls).push_back(gap);
    } else if (arg == "--outage" && hasValue) {
      Options::Step outage;
      if (!ParsePair(argv[++i], '@', false, outage.seconds, outage.after))
        return false;
      o.outages.push_back(outage);
    } else if (arg == "--cut-every" && hasValue) {
      o.cutEvery = std::atol(argv[++i]);
      if (o.cutEvery < 1 || o.cutEvery > 1000000)
        return false;
    } else if (arg == "--stream-requests" && hasValue) {
      std::string fault = argv[++i];
      const std::size_t at = fault.find('@');
      if (at != std::string::npos) {
        char* end = nullptr;
        const std::string after = fault.substr(at + 1);
        o.streamRequestFaultAfter = std::strtol(after.c_str(), &end, 10);
        if (after.empty() || *end != '\0' || o.streamRequestFaultAfter < 0 ||
            o.streamRequestFaultAfter > kMaxSeconds)
          return false;
        fault.resize(at);
      }
      if (fault != "refuse" && fault != "cut" && fault != "slow")
        return false;
      o.streamRequestFault = fault;
    } else if (arg == "--refuse-start" && hasValue) {
      const std::string stream = argv[++i];
      const char* command = stream == "mpeg4"   ? "Mpeg4"
                            : stream == "jpeg"  ? "Jpeg"
                            : stream == "audio" ? "Audio"
                                                : nullptr;
      if (command == nullptr)
        return false;
      o.refusedStarts.insert(command);
    } else if (arg == "--alarm" && hasValue) {
      Options::Alarm alarm;
      if (!ParsePair(argv[++i], '+', false, alarm.after, alarm.seconds))
        return false;
      o.alarms.push_back(alarm);
    } else {
      return false;
    }
  }
  const bool ownClip = !o.clip.empty();
  const bool ownJpegClip = !o.jpegClip.empty();
  return (!ownClip || (o.width > 0 && o.height > 0)) &&
         (!ownJpegClip || (!o.jpeg && o.jpegWidth > 0 && o.jpegHeight > 0)) && o.level >= 0 &&
         o.intervalMs >= 0 && o.seconds > 0 && o.seconds <= kMaxSeconds;
}

// The frames stamped as a device stamps them: one frame interval apart (90 kHz).
std::vector<fakes::ClipFrame> LoadClip(const Clip& clip, bool jpeg, int intervalMs) {
  const fakes::ByteVector bytes = fakes::ReadFile(clip.file.c_str());
  const auto step = static_cast<std::uint32_t>(intervalMs > 0 ? intervalMs * 90 : 3003);
  return jpeg ? fakes::JpegClip(bytes, step) : fakes::Mpeg4Clip(bytes, step);
}

// Begins or ends the device's outage (--outage) as the run's seconds come into one or leave it,
// and says so with the closing datagrams lost so far; inOutage is whether one is under way.
void FollowOutages(const Options& o, double seconds, bool& inOutage, fakes::FakeVideoServer& web,
                   fakes::FakeStreamServer& stream) {
  const bool now = std::any_of(o.outages.begin(), o.outages.end(), [seconds](const auto& outage) {
    return outage.after <= seconds && seconds < outage.after + outage.seconds;
  });
  if (now == inOutage)
    return;
  inOutage = now;
  if (now) {
    web.BeginOutage();
    stream.BeginOutage();
  } else {
    web.EndOutage();
    stream.EndOutage();
  }
  const auto swallowed = web.SwallowedDatagrams();
  const auto closes = std::count_if(swallowed.begin(), swallowed.end(), [](const std::string& d) {
    return d.find("\r\nConnection: Close\r\n") != std::string::npos;
  });
  std::printf("vsim: %.1f s outage %s (closing datagrams lost in outages so far: %ld)\n", seconds,
              now ? "begins" : "ends", static_cast<long>(closes));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: vsim [--jpeg] [--clip FILE --width W --height H] "
        "[--jpeg-clip FILE --jpeg-width W --jpeg-height H] [--level N] "
        "[--interval MS] [--seconds N (1..%ld)] [--off-row-config] [--verbose] [--reports] "
        "[--clock-step SECONDS@AFTER]... [--alarm AFTER+SECONDS]... [--gap SECONDS@AFTER]... "
        "[--stall SECONDS@AFTER]... [--cut-every N] "
        "[--stream-requests refuse|cut|slow[@AFTER]] [--outage SECONDS@AFTER]... "
        "[--refuse-start mpeg4|jpeg|audio]...\n",
        kMaxSeconds);
    return 2;
  }
  const fakes::ServedStreams bundled;
  Clip mpeg4{std::string(VSIM_DATA_DIR) + "/clip_704x576.m4v", bundled.mpeg4Width,
             bundled.mpeg4Height};
  Clip jpeg{std::string(VSIM_DATA_DIR) + "/clip_352x288.mjpeg", bundled.jpegWidth,
            bundled.jpegHeight};
  if (!o.clip.empty())
    (o.jpeg ? jpeg : mpeg4) = Clip{o.clip, o.width, o.height};
  if (!o.jpegClip.empty())
    jpeg = Clip{o.jpegClip, o.jpegWidth, o.jpegHeight};
  const auto mpeg4Frames = LoadClip(mpeg4, false, o.intervalMs);
  const auto jpegFrames = LoadClip(jpeg, true, o.intervalMs);
  for (const auto& [frames, clip] : {std::pair{&mpeg4Frames, &mpeg4}, {&jpegFrames, &jpeg}}) {
    if (frames->empty()) {
      std::fprintf(stderr, "vsim: no frames in %s\n", clip->file.c_str());
      return 1;
    }
  }
  const std::chrono::seconds life(o.seconds);
  fakes::FakeStreamServer stream(life);
  stream.SetVideoClip(mpeg4Frames);
  stream.SetJpegClip(jpegFrames);
  stream.SetAudioClip(fakes::AudioClip(64, 512));
  stream.SetFrameInterval(std::chrono::milliseconds(o.intervalMs));
  const auto frameMs = static_cast<long>(o.intervalMs > 0 ? o.intervalMs : 1);
  const auto shortest = static_cast<long>(std::min(mpeg4Frames.size(), jpegFrames.size()));
  stream.SetLoops(static_cast<std::uint32_t>(o.seconds * 1000 / frameMs / shortest + 1));
  const auto frameAt = [frameMs](long seconds) {
    return static_cast<std::uint32_t>(seconds * 1000 / frameMs);
  };
  std::vector<fakes::ClockStep> steps;
  for (const Options::Step& step : o.clockSteps)
    steps.push_back({frameAt(step.after), static_cast<std::int64_t>(step.seconds) * 90000});
  stream.SetClockSteps(steps);
  std::vector<fakes::FrameSpan> alarms;
  for (const Options::Alarm& alarm : o.alarms)
    alarms.push_back({frameAt(alarm.after), frameAt(alarm.after + alarm.seconds)});
  stream.SetAlarmSpans(alarms);
  std::vector<fakes::StreamGap> gaps;
  for (const Options::Step& gap : o.gaps)
    gaps.push_back({frameAt(gap.after), 0, frameAt(gap.seconds)});
  for (const Options::Step& stall : o.stalls) {
    const std::uint32_t frames = frameAt(stall.seconds);
    const std::uint32_t kept = std::min(frames, frameAt(1));
    gaps.push_back({frameAt(stall.after), kept, frames - kept});
  }
  stream.SetGaps(gaps);
  fakes::StreamFaults faults;
  faults.cutEvery = static_cast<std::uint32_t>(o.cutEvery);
  stream.SetFaults(faults);
  stream.RefuseStarts(o.refusedStarts);

  fakes::FakeVideoServer web(life);
  // The records and the stream reply agree with what is served: the clips' sizes, the address
  // and the ports.
  fakes::ServedStreams served;
  served.mpeg4Width = mpeg4.width;
  served.mpeg4Height = mpeg4.height;
  served.jpegWidth = jpeg.width;
  served.jpegHeight = jpeg.height;
  served.webPort = web.WebPort();
  served.streamPort = stream.Port();
  fakes::ServeConfig(
      web, o.offRowConfig ? fakes::ServedOffRowConfig(served) : fakes::ServedConfig(served));
  const std::string streamReply = fakes::ServedStreamReply(served, o.jpeg, o.level);
  web.SetStreamReply(streamReply);
  web.NumberSessions();
  const auto started = std::chrono::steady_clock::now();
  if (!o.streamRequestFault.empty()) {
    const auto faultFrom = started + std::chrono::seconds(o.streamRequestFaultAfter);
    web.SetHandler("/RequestStream.cgi", [fault = o.streamRequestFault, faultFrom,
                                          streamReply](const fakes::RecordedRequest&) {
      if (std::chrono::steady_clock::now() < faultFrom)
        return fakes::FakeReply::Text(streamReply);
      if (fault == "refuse")
        return fakes::FakeReply::Status(203);
      fakes::FakeReply reply = fakes::FakeReply::Text(streamReply);
      if (fault == "cut")
        reply.closeWithoutReply = true;
      else
        reply.delay = std::chrono::seconds(6);
      return reply;
    });
  }
  std::printf(
      "vsim: 127.0.0.1 web port %u, stream port %u, MPEG-4 %dx%d (%zu frames), "
      "JPEG %dx%d (%zu frames), user level %d, %ld s\n",
      static_cast<unsigned>(web.WebPort()), static_cast<unsigned>(stream.Port()), mpeg4.width,
      mpeg4.height, mpeg4Frames.size(), jpeg.width, jpeg.height, jpegFrames.size(), o.level,
      o.seconds);
  std::fflush(stdout);
  vsim::CheckLogins(web);
  const auto lanSearch = vsim::StartLanResponder(web);
  vsim::ReportFirmwareUploads(web);
  if (o.verbose)
    vsim::LogRequests(web);
  // Tells each stream the client asks for (and with --reports each receiver report), as it comes,
  // and the sessions open whenever their count changes.
  const auto end = started + life;
  fakes::FakeVideoServer::SessionCount sessions;
  std::size_t told = 0;
  std::size_t reportsTold = 0;
  std::uint32_t framesSent = 0;
  bool inOutage = false;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    FollowOutages(o,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                  inOutage, web, stream);
    const auto requests = stream.Requests();
    for (; told < requests.size(); ++told) {
      std::string commands;
      for (const std::string& command : requests[told].commands)
        commands += (commands.empty() ? "" : ", ") + command;
      std::printf("vsim: stream requested over %s: %s\n", requests[told].udp ? "UDP" : "TCP",
                  commands.c_str());
      if (std::any_of(requests[told].commands.begin(), requests[told].commands.end(),
                      [&](const std::string& command) { return o.refusedStarts.count(command); }))
        std::printf("vsim: that start is refused\n");
      std::fflush(stdout);
    }
    const fakes::FakeVideoServer::SessionCount now = web.Sessions();
    if (now.opened != sessions.opened || now.ended != sessions.ended) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::printf("vsim: %.1f s sessions open: %zu (opened %zu, told ended %zu)\n", seconds,
                  now.Open(), now.opened, now.ended);
      std::fflush(stdout);
      sessions = now;
    }
    const auto datagrams = o.reports ? web.Datagrams() : std::vector<std::string>{};
    for (; reportsTold < datagrams.size(); ++reportsTold) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      const std::uint32_t sent = stream.FramesSent();
      std::printf("vsim: %.1f s receiver report: %s (frames sent since the last one: %u)\n",
                  seconds, vsim::ReportLine(datagrams[reportsTold]).c_str(), sent - framesSent);
      framesSent = sent;
      std::fflush(stdout);
    }
  }
  return 0;
}
