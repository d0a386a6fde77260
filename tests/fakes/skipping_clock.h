// A clock on which a timed wait that nothing ends passes at once: the wait returns its time-out
// and the tick count moves on by the time waited. A bounded wait (a lock tried again every few
// milliseconds, say) runs its whole course without real time passing, and Ticks() then tells
// how long it would have taken. A wait without a time-out is a real one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

#include "platform/clock.h"
#include "platform/sync.h"

namespace fakes {

class SkippingClock final : public platform::IClock {
 public:
  std::uint32_t Ticks() override { return m_ticks; }
  platform::LocalTime Now() override { return platform::GetLocalTime(); }
  std::uint32_t WaitAny(std::span<platform::Waitable* const> objects,
                        std::uint32_t timeoutMs) override {
    if (timeoutMs == platform::kInfinite)
      return platform::WaitAny(objects, timeoutMs);
    const std::uint32_t taken = platform::WaitAny(objects, 0);
    if (taken != platform::kWaitTimeout)
      return taken;
    m_ticks += timeoutMs;
    std::function<void(std::size_t)> onWait;
    std::size_t waits = 0;
    {
      const std::lock_guard lock(m_mutex);
      waits = ++m_waits;
      onWait = m_onWait;
    }
    if (onWait)
      onWait(waits);
    return platform::kWaitTimeout;
  }
  using IClock::WaitAny;

  // Timed waits that passed.
  std::size_t Waits() {
    const std::lock_guard lock(m_mutex);
    return m_waits;
  }
  // Called with the count after each timed wait that passed, on the waiting thread.
  void OnWait(std::function<void(std::size_t waits)> onWait) {
    const std::lock_guard lock(m_mutex);
    m_onWait = std::move(onWait);
  }

 private:
  std::atomic<std::uint32_t> m_ticks{0};
  std::mutex m_mutex;
  std::size_t m_waits = 0;
  std::function<void(std::size_t)> m_onWait;
};

}  // namespace fakes
