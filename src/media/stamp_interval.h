// Milliseconds between frames from their 90 kHz time stamps, for the live pacing and the
// records. A step of the stamps is rarely a whole number of milliseconds (3,003 ticks at 30
// frames a second are 33.37 ms): the ticks a step leaves over its whole milliseconds are carried
// into the next step, so a run of intervals adds up to the span of the stamps (33, 33, 34, ...)
// and each interval is its step's whole milliseconds or one more.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kStampTicksPerMs = 90;

// The milliseconds of a forward step of `ticks`, with `carry` (below 90) the ticks left over by
// the steps before; carry becomes what this step leaves over.
constexpr std::uint32_t CarriedMilliseconds(std::uint32_t ticks, std::uint32_t& carry) {
  const std::uint64_t all = std::uint64_t{ticks} + carry;
  carry = static_cast<std::uint32_t>(all % kStampTicksPerMs);
  return static_cast<std::uint32_t>(all / kStampTicksPerMs);
}

// A video frame's place on a play clock: the ticks of the intervals the frames' stamps measured
// and the milliseconds of the intervals measured otherwise (an outage by the frames' arrival, a
// frame time given to a step of the device's clock), each summed from the clock's start, and
// how many intervals were measured otherwise.
struct PlayPosition {
  std::uint64_t stampTicks = 0;
  std::uint64_t otherMs = 0;
  std::uint64_t others = 0;
  friend bool operator==(const PlayPosition&, const PlayPosition&) = default;
};

// The milliseconds from the frame at `from` to the one at `to`, with `carry` (below 90) the
// ticks the intervals before left over. Where only stamps measured the time between them, their
// ticks are carried on as CarriedMilliseconds carries them, and carry becomes what they leave
// over. Where some of it was measured otherwise, the two frames' stamps do not span it (they
// started anew, or the device's clock stepped): the stamps' part is rounded to the nearest
// millisecond and carry is left as it is, so the intervals the stamps measure before and after
// it carry on as one run, which adds up to the span of its stamps.
constexpr std::uint64_t PlayInterval(PlayPosition from, PlayPosition to, std::uint32_t& carry) {
  const std::uint64_t ticks = to.stampTicks - from.stampTicks;
  if (to.others == from.others) {
    const std::uint64_t all = ticks + carry;
    carry = static_cast<std::uint32_t>(all % kStampTicksPerMs);
    return all / kStampTicksPerMs;
  }
  return to.otherMs - from.otherMs + (ticks + kStampTicksPerMs / 2) / kStampTicksPerMs;
}
