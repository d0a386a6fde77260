// The application object: start-up (InitInstance) shows the login window, builds the process
// and login resources and runs the main window; shut-down (ExitInstance) takes them down in
// order. The resource routines are also run by the init and terminate threads around a
// re-login, and the shut-down routines by the main window when it is destroyed; every close and
// free clears its field, so a second run finds nothing to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/session_options.h"
#include "platform/window_message.h"

class CAppData;

// Stop time-outs of the threads, in milliseconds.
inline constexpr std::uint32_t kMailboxLockAtExitMs = 2000;

// Start-up's fixed texts of the login window.
inline constexpr const char* kDefaultLoginPassword = "wopal";
inline constexpr const char* kLoginBitRateText = "1200";

// User levels of the login reply.
inline constexpr std::uint16_t kUserLevelReLogin = 100;
inline constexpr std::uint16_t kUserLevelWaitLonger = 102;
constexpr bool OpensMainWindow(std::uint16_t level) {
  return level == 0 || level == 10 || level == 20 || level == 30;
}

// The resolution begun for the timers: the larger of the minimum period and 1, but not above
// the maximum period.
constexpr std::uint16_t TimerResolution(std::uint32_t minPeriod, std::uint32_t maxPeriod) {
  std::uint32_t resolution = minPeriod > 1 ? minPeriod : 1;
  if (resolution > maxPeriod) {
    resolution = maxPeriod;
  }
  return static_cast<std::uint16_t>(resolution);
}

// True when the client can take a stream of this size. The MPEG-4 decoder is opened at the
// reply's size before the first picture arrives, and its maps hold 1 x 1 to 720 x 576: a larger
// MPEG-4 stream, or one of width or height 0 (a reply without its size fields), is refused, and
// the operator told so, rather than shown as a black picture for good. A JPEG picture is
// decoded into a slot of the decoded-image ring: one whose 24-bit picture is larger than the
// slot is refused the same way. A JPEG size of 0 is an unknown one, which the window's layout
// makes 320 x 240 (ClassifyStreamSize); a JPEG picture of another size than the session's is
// dropped (and told once such pictures keep coming, WM_PICTURESIZEDIFFERS).
bool StreamSizeFits(std::uint8_t videoFormat, std::uint16_t width, std::uint16_t height);

// True when the main window lays a picture of this size out as it is. A width or a height its
// layouts do not know is laid out as 320 or 240 (ClassifyStreamSize) while the pictures keep
// their own size: a JPEG picture would then never be of the session's size and never show, an
// MPEG-4 picture would be shown with the wrong row length, torn.
bool WindowShowsSize(std::uint16_t width, std::uint16_t height);

// The size check of a session: one that asks for no video (audio only) needs no picture size;
// one that asks for video needs a size StreamSizeFits takes and that the window shows as it is
// (a JPEG reply without its size, 0 x 0, keeps the window's 320 x 240).
bool SessionPictureFits(std::uint8_t avSwitchOption, std::uint8_t videoFormat, std::uint16_t width,
                        std::uint16_t height);

// Posted to the main window when the stream brings a picture the client cannot show (larger than
// the decoder or a ring slot takes), or the decoder of a re-login's session cannot be opened:
// wParam its width, lParam its height. A session that asks for video goes on audio only
// (GoAudioOnly) and the window says why.
inline constexpr std::uint32_t WM_PICTURETOOLARGE = platform::WM_USER + 0x1C;  // 0x41C

// The message of such a picture.
std::string PictureTooLargeText(std::uint16_t width, std::uint16_t height);
// Notes that start-up's session ends for a picture of this size, its decoder not opened before
// the main window is up (the first such note counts); true for the first. Start-up says why and
// opens the login window again.
bool RefusePicture(std::uint16_t width, std::uint16_t height);

// Posted to the main window when a login went on audio only because its stream reply announced
// a picture the window cannot show: wParam its width, lParam its height. The re-login posts it,
// and the main window posts it to itself as it opens on start-up's session of that kind; the
// window shows the face of the option that runs and says why.
inline constexpr std::uint32_t WM_SESSIONAUDIOONLY = platform::WM_USER + 0x1F;  // 0x41F

// Posted to the main window by the re-login of an AV SWITCH whose new option asks for a picture
// the client cannot show: wParam its width, lParam its height. The re-login has gone back to the
// option the switch started from (m_byAvSwitchedFrom), and the session comes back as it was.
inline constexpr std::uint32_t WM_AVSWITCHREFUSED = platform::WM_USER + 0x1D;  // 0x41D

// The picture size the last stream reply announced for a video format: the JPEG size for 0
// (JPEG), the MPEG-4 size for any other format.
void AnnouncedSize(const CAppData& app, std::uint8_t videoFormat, std::uint16_t& width,
                   std::uint16_t& height);
// Takes the last stream reply's picture sizes as the session's announced ones (AnnouncedSize)
// and the frame size as the one videoFormat decodes: the JPEG size for 0, the MPEG-4 size for 4;
// any other format keeps the frame size it had.
void TakeAnnouncedSizes(CAppData& app, std::uint8_t videoFormat);
// The size of the stream the session's video format decodes, as the last stream reply gave it.
void StreamSize(const CAppData& app, std::uint16_t& width, std::uint16_t& height);

// Posted to the main window when the stream's pictures keep coming at another size than the
// login reply announced, which the decoders drop: wParam the pictures' size, lParam the
// announced one (0 x 0: none), each PackPictureSize'd. The window goes on as for
// WM_PICTURETOOLARGE.
inline constexpr std::uint32_t WM_PICTURESIZEDIFFERS = platform::WM_USER + 0x1E;  // 0x41E
constexpr platform::WParam PackPictureSize(std::uint16_t width, std::uint16_t height) {
  return platform::WParam{width} << 16 | height;
}
constexpr std::uint16_t PackedWidth(platform::WParam packed) {
  return static_cast<std::uint16_t>(packed >> 16);
}
constexpr std::uint16_t PackedHeight(platform::WParam packed) {
  return static_cast<std::uint16_t>(packed);
}
// The message of such pictures.
std::string PictureSizeDiffersText(std::uint16_t width, std::uint16_t height,
                                   std::uint16_t announcedWidth, std::uint16_t announcedHeight);

class CKavelinApp {
 public:
  int InitInstance();
  int ExitInstance();

  int GetLocalAddress();
  int InitApplicationData();
  int LoadLanguageResource();
  int GetDisplayCaps();
  int InitialSemaphore();
  int FreeSemaphore();
  int AllocateSystemBuffer();
  int FreeSystemBuffer();
  int InitProcessResource();
  int ExitProcessResource();
  int InitLoginResource();
  int ExitLoginResource();
};

extern CKavelinApp theApp;

// The main window calls this when it has opened: it starts the receivers and the life-time
// count (the receivers' start events and m_hConnectionStartEvent).
void SignalMainWindowOpened();

// The periodic 1 ms timer that drives the show and audio threads: every tick sets both
// MainTimerTickEvents. Started by the main window when it opens; stopped by
// ExitProcessResource. Returns the timer id (m_uMainTimerId), 0 when it cannot start.
std::uint32_t StartMainTimer();
void StopMainTimer();

// Ring indexes and the stream headers' alarm flags back to their start values.
void ResetStreamState();
