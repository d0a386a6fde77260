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
