// The compose thread's watch on pictures of another size than the session's. Such pictures are
// dropped (the decoders take only the size the login reply announced), so a device that sends
// them shows nothing; the watch says when to tell the operator so, once.
//
// A single damaged picture, or a short burst of them, may read as another size: it must not end
// a good session. The watch tells only once pictures of another size have kept coming for
// kOtherSizeTellMs, from the first of them to the latest, with no picture of the session's size
// decoded in between. That takes two such pictures at the least, a moment apart; a JPEG stream
// is told after two seconds of them, an MPEG-4 stream (whose size shows in its key frames only)
// at its first key frame two seconds after the first, well within the time the receiver gives a
// stream that shows no picture before it logs in again.
#pragma once

#include <cstdint>

#include "platform/clock.h"

inline constexpr std::uint32_t kOtherSizeTellMs = 2000;

class OtherSizeWatch {
 public:
  // A picture of the session's size was decoded: the pictures of another size before it are
  // forgotten.
  void PictureDecoded() { m_running = false; }

  // A picture of another size was dropped at nowMs (a tick count). True the one time pictures
  // of another size have kept coming for kOtherSizeTellMs.
  bool OtherSize(std::uint32_t nowMs) {
    if (!m_running) {
      m_running = true;
      m_firstMs = nowMs;
    }
    if (m_told || platform::TickElapsed(m_firstMs, nowMs) < kOtherSizeTellMs)
      return false;
    m_told = true;
    return true;
  }

 private:
  bool m_running = false;  // pictures of another size since the last of the session's size
  std::uint32_t m_firstMs = 0;
  bool m_told = false;
};
