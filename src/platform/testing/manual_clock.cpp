/*
 * Fakes time for tests: ticks and local time are plain fields under m_mutex. Each WaitAny
 * registers a Sleeper holding its own Event, which Advance and WaitForWaiters signal so the waiter
 * checks again. A sleeper marks itself settled after finding no object signalled and its time not
 * up, and WaitForWaiters counts the settled sleepers. NextTimeout and TimeLeftOfWaits read the
 * deadlines of the registered sleepers.
 */
#include "platform/testing/manual_clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform::testing {

ManualClock::ManualClock(std::uint32_t startTicks) : m_ticks(startTicks) {
  m_local = LocalTime{2024, 1, 1, 1, 0, 0, 0, 0};
}

std::uint32_t ManualClock::Ticks() {
  std::lock_guard lock(m_mutex);
  return m_ticks;
}

LocalTime ManualClock::Now() {
  std::lock_guard lock(m_mutex);
  return m_local;
}

void ManualClock::SetLocalTime(const LocalTime& time) {
  std::lock_guard lock(m_mutex);
  m_local = time;
}

void ManualClock::WakeAllLocked() {
  for (Sleeper* sleeper : m_sleepers) {
    // Cleared before the wakeup so that a waiter counts as settled again only after it has checked
    // once more.
    sleeper->settled = false;
    sleeper->wakeup.Set();
  }
}

std::size_t ManualClock::SettledLocked() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(m_sleepers, [](const Sleeper* s) { return s->settled; }));
}

void ManualClock::Advance(std::uint32_t ms) {
  std::lock_guard lock(m_mutex);
  m_ticks += ms;
  WakeAllLocked();
}

std::size_t ManualClock::Waiters() {
  std::lock_guard lock(m_mutex);
  return m_sleepers.size();
}

bool ManualClock::WaitForWaiters(std::size_t count, std::uint32_t realTimeoutMs) {
  std::unique_lock lock(m_mutex);
  // Wakes the waiters first, so those settled before this call must look again before they count.
  WakeAllLocked();
  return m_waitersChanged.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                                   [&] { return SettledLocked() >= count; });
}

std::uint32_t ManualClock::TimeLeftLocked(const Sleeper& sleeper) const {
  // E.g. deadline 150 at tick 100 leaves 50; once TickReached reports the deadline reached, 0.
  return TickReached(m_ticks, *sleeper.deadline) ? 0 : *sleeper.deadline - m_ticks;
}

std::optional<std::uint32_t> ManualClock::NextTimeout() {
  std::lock_guard lock(m_mutex);
  std::optional<std::uint32_t> next;
  for (const Sleeper* sleeper : m_sleepers) {
    if (!sleeper->deadline)
      continue;
    const std::uint32_t left = TimeLeftLocked(*sleeper);
    // value_or seeds the minimum with the first timed sleeper's time left.
    next = std::min(next.value_or(left), left);
  }
  return next;
}

std::vector<std::uint32_t> ManualClock::TimeLeftOfWaits(std::uint32_t timeoutMs) {
  std::lock_guard lock(m_mutex);
  std::vector<std::uint32_t> left;
  for (const Sleeper* sleeper : m_sleepers) {
    if (sleeper->deadline && sleeper->timeoutMs == timeoutMs)
      left.push_back(TimeLeftLocked(*sleeper));
  }
  std::ranges::sort(left);
  return left;
}

std::uint32_t ManualClock::WaitAny(std::span<Waitable* const> objects, std::uint32_t timeoutMs) {
  // An empty list or a null object fails before any sleeper is registered.
  if (objects.empty() || std::ranges::find(objects, nullptr) != objects.end()) {
    return kWaitFailed;
  }
  // The objects plus this wait's own wake-up, poked whenever the time moves or a test asks the
  // waiters to look again. The objects come first, so a signalled one always wins.
  Sleeper sleeper;
  std::vector<Waitable*> list(objects.begin(), objects.end());
  list.push_back(&sleeper.wakeup);
  const std::span<Waitable* const> all(list);
  std::uint32_t start = 0;
  {
    std::lock_guard lock(m_mutex);
    start = m_ticks;
    if (timeoutMs != kInfinite) {
      // The deadline serves only NextTimeout and TimeLeftOfWaits; the loop ends on the ticks
      // elapsed since start.
      sleeper.deadline = start + timeoutMs;
      sleeper.timeoutMs = timeoutMs;
    }
    m_sleepers.push_back(&sleeper);
  }
  std::uint32_t result = kWaitTimeout;
  for (;;) {
    // Polls without blocking; an index at or past objects.size() means only the wakeup or nothing
    // was signalled.
    const std::uint32_t index = platform::WaitAny(all, 0);
    if (index < objects.size()) {
      result = index;
      break;
    }
    {
      std::lock_guard lock(m_mutex);
      // E.g. start 100 with timeout 50: an Advance to tick 150 gives 50 elapsed, and the wait ends
      // with kWaitTimeout.
      if (timeoutMs != kInfinite && TickElapsed(start, m_ticks) >= timeoutMs) {
        break;
      }
      // Looked at everything after the last poke: from now on this wait only waits.
      sleeper.settled = true;
    }
    // Lets a WaitForWaiters call recount the settled sleepers.
    m_waitersChanged.notify_all();
    // Blocks in real time until an object or the wakeup is signalled; after a wakeup the loop
    // checks the objects and the time again.
    const std::uint32_t woken = platform::WaitAny(all, kInfinite);
    if (woken < objects.size()) {
      result = woken;
      break;
    }
  }
  {
    std::lock_guard lock(m_mutex);
    // Removed before returning, since m_sleepers holds a pointer to this stack object.
    std::erase(m_sleepers, &sleeper);
  }
  m_waitersChanged.notify_all();
  return result;
}

}  // namespace platform::testing
