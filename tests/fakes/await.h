// The steps of a test against threads (and windows) that it does not drive: each step waits for
// what it is about to look at or act on, and names it.
//
//   ASSERT_TRUE(fakes::Await("a lost frame", [&] { return app.m_dwLostPackets.load() > 0; }));
//   clock.Advance(2000);  // only now: the receiver has lost a frame
//   ASSERT_TRUE(fakes::PassTimedWait(clock, 2000, "the re-login's pause"));
//
// Await looks at its condition until it holds, as WaitUntil does (delivering the window's queued
// events between looks in a program of windows), and fails only after kAwaitLimit of real time,
// with a message that names what did not come. The limit bounds a broken test; a passing one
// never comes near it, however busy the machine, so a step never waits for time or luck. An
// injected clock is moved only after the step that the move is meant for: a thread that has not
// reached its timed wait yet would miss the move, and the time-out it was for would never come.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

#include "fakes/wait_until.h"
#include "platform/testing/manual_clock.h"

namespace fakes {

inline constexpr std::chrono::milliseconds kAwaitLimit{60000};

// Whether the window's queued events are delivered between looks. A wait inside a window's own
// handler (a Close under way, say) holds them: delivered there, they would run the window's next
// steps inside this one.
enum class Events { kDeliver, kHold };

template <typename Done>
::testing::AssertionResult Await(std::string_view what, Done&& done,
                                 std::chrono::milliseconds limit = kAwaitLimit,
                                 Events events = Events::kDeliver) {
  const auto start = std::chrono::steady_clock::now();
  bool came = false;
  if (events == Events::kDeliver) {
    came = WaitUntil(done, limit);
  } else {
    while (!(came = done()) && std::chrono::steady_clock::now() - start < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (came)
    return ::testing::AssertionSuccess();
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  return ::testing::AssertionFailure()
         << "waited " << waited.count() << " ms for " << what << "; it did not come";
}

// Looks at `holds` for `span` of real time, delivering the window's events between looks: for a
// state that must last (nothing happens while ...). Fails at the first look where it does not
// hold. A slow machine looks fewer times; it never fails a test that is right.
template <typename Holds>
::testing::AssertionResult HoldsFor(std::string_view what, std::chrono::milliseconds span,
                                    Holds&& holds) {
  const auto end = std::chrono::steady_clock::now() + span;
  bool held = true;
  WaitUntil([&] { return !(held = holds()) || std::chrono::steady_clock::now() >= end; }, span * 2);
  if (held)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " did not hold";
}

// True when a thread has begun a timed wait of `ms` on the clock at its present tick count: that
// wait ends once the clock moves `ms` on from here.
inline bool WaitBegun(platform::testing::ManualClock& clock, std::uint32_t ms) {
  return std::ranges::count(clock.TimeLeftOfWaits(ms), ms) > 0;
}

inline ::testing::AssertionResult AwaitWaitBegun(platform::testing::ManualClock& clock,
                                                 std::uint32_t ms, std::string_view what) {
  return Await(what, [&] { return WaitBegun(clock, ms); });
}

// Lets the clock run to the end of a timed wait of `ms`, once a thread waits it and no wait on
// the clock ends sooner.
inline ::testing::AssertionResult PassTimedWait(platform::testing::ManualClock& clock,
                                                std::uint32_t ms, std::string_view what) {
  if (auto waits = Await(what, [&] { return clock.NextTimeout() == ms; }); !waits)
    return waits;
  clock.Advance(ms);
  return ::testing::AssertionSuccess();
}

}  // namespace fakes
