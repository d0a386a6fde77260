/*
 * Turns the window's numbers into its display texts and its stream counters into rates, all as
 * functions with no shared state. Status codes map to fixed messages, and AV refusals join a size
 * or video message to the session's resulting state. The address, time stamp and rate texts are
 * formatted into fixed buffers with snprintf.
 */
#include "ui/main/main_window_texts.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/kavelin_app.h"
#include "app/utility.h"

namespace mainwin {

std::optional<std::string> ShowStatusText(int code, std::uint64_t wParam) {
  switch (code) {
    case kShowStatusElapsed:
      return EscapedTimeText(wParam);
    case kShowStatusStartLogin:
      return std::string("Start login");
    case kShowStatusBusy:
      return std::string("Server is too busy!! Try later !!");
    case kShowStatusFailed:
      return std::string("Login process is failed,wait a moment !!");
    case kShowStatusTooMany:
      return std::string(
          "System relogin too many times.Wait for 40 sec!!\nApplication will try "
          "again.");
    // kShowStatusNothing, kShowStatusConnected, kShowStatusDisconnected and kShowStatusStrip land
    // here and set no text, as does any unknown code.
    default:
      return std::nullopt;
  }
}

std::string AvSwitchRefusedText(std::uint16_t width, std::uint16_t height, std::uint8_t option) {
  return PictureTooLargeText(width, height) +
         (option == 2 ? " The session stays audio only." : " The session keeps its AV option.");
}

std::string SessionAudioOnlyText(const std::string& refusal) {
  return refusal + " The session is audio only.";
}

std::string VideoNotHadText(std::uint8_t videoFormat, std::int64_t how, std::uint8_t option) {
  const std::string what = (how & kVideoRefusedByServer) != 0 ? VideoRefusedText(videoFormat)
                                                              : NoVideoPictureText(videoFormat);
  // Without the switch-undone flag the session has gone audio only, whatever option is passed;
  // with the flag, the option picks between the two endings.
  if ((how & kVideoSwitchUndone) == 0)
    return SessionAudioOnlyText(what);
  return what + (option == kAvOptionAudioOnly ? " The session stays audio only."
                                              : " The session keeps its AV option.");
}

std::string EscapedTimeText(std::uint64_t seconds) {
  // Minutes wrap at 100: 6125 s is 102 min 5 s, and it shows as "02:05".
  return "ESCAPED TIME:  " + FormatTwoDigits(static_cast<int>((seconds / 60) % 100)) + ":" +
         FormatTwoDigits(static_cast<int>(seconds % 60));
}

std::string AddressText(const std::string& host) {
  std::vector<int> parts;
  std::size_t start = 0;
  bool dotted = true;
  while (dotted) {
    const std::size_t dot = host.find('.', start);
    const std::string part = host.substr(start, dot == std::string::npos ? dot : dot - start);
    int value = -1;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    dotted = !part.empty() && part.size() <= 3 && error == std::errc() &&
             end == part.data() + part.size() && value >= 0 && value <= 255;
    if (dotted)
      parts.push_back(value);
    if (dot == std::string::npos)
      break;
    start = dot + 1;
  }
  if (!dotted || parts.size() != 4)
    return "IP:" + host;
  char text[32];
  std::snprintf(text, sizeof text, "IP:%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
  return text;
}

std::string StampTimeText(const SystemTime& time) {
  char text[64];
  // %.2lu pads each field to at least two digits; the year is printed without padding.
  std::snprintf(text, sizeof text, "%lu/%.2lu/%.2lu %.2lu:%.2lu:%.2lu",
                static_cast<unsigned long>(time.wYear), static_cast<unsigned long>(time.wMonth),
                static_cast<unsigned long>(time.wDay), static_cast<unsigned long>(time.wHour),
                static_cast<unsigned long>(time.wMinute), static_cast<unsigned long>(time.wSecond));
  return text;
}

bool RateUpdateDue(std::uint32_t elapsedMs) {
  // An elapsed time of 2^31 ms or more reads as negative and is not due, just like one below 2000
  // ms.
  const auto signedElapsed = static_cast<std::int32_t>(elapsedMs);
  return signedElapsed >= 2000;
}

float FrameRate(const RateSample& sample) {
  if (sample.elapsedMs == 0)
    return 0.0f;
  float rate = static_cast<float>(sample.frames) * 1000.0f / static_cast<float>(sample.elapsedMs);
  const int whole = static_cast<int>(rate);
  // The cap looks only at the integer part. 55 frames in 2000 ms is 27.5 fps: PAL cuts it to 25.0
  // and NTSC keeps it. 30.9 in NTSC also stays, since its integer part is not above 30.
  if (sample.standard == 1) {
    if (whole > 30)
      rate = 30.0f;
  } else if (whole > 25) {
    rate = 25.0f;
  }
  return rate;
}

std::uint32_t DataRateKbps(const RateSample& sample) {
  if (sample.elapsedMs == 0)
    return 0;
  // Bytes per second come first, then bits divided by 1024: 256,000 bytes in 2000 ms is 128,000
  // bytes a second, which gives 1000 kbps.
  const std::uint64_t perSecond = sample.bytes * 1000u / sample.elapsedMs;
  const std::uint64_t kbps = (perSecond * 8u) / 1024u;
  return kbps > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(kbps);
}

std::string FrameRateText(float rate) {
  char text[48];
  std::snprintf(text, sizeof text, "FR:%.2f fps ", static_cast<double>(rate));
  return text;
}

std::string DataRateText(std::uint32_t kbps) {
  char text[48];
  std::snprintf(text, sizeof text, "DR:%lu kbps ", static_cast<unsigned long>(kbps));
  return text;
}

}  // namespace mainwin
