#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/manual_clock.h"

namespace platform {
namespace {

// Sets each end signal's disposition for the life of a test and gives the old one back, so that
// a signal a test raises never reaches the test program's own disposition.
class EndSignalsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
      ::sigaction(kEndSignals[i], nullptr, &m_saved[i]);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
      ::sigaction(kEndSignals[i], &m_saved[i], nullptr);
    }
  }

  static void Dispose(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  static void (*HandlerOf(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
  }
  static bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
  }

  static void Counted(int) { s_counted = s_counted + 1; }
  static inline volatile std::sig_atomic_t s_counted = 0;

  std::array<struct sigaction, kEndSignals.size()> m_saved{};
};

std::string SignalName(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case SIGTERM:
      return "Term";
    case SIGHUP:
      return "Hup";
    default:
      return "Int";
  }
}

// The signal is caught, not acted on: the pipe becomes readable, and the first signal that
// arrived is the one told, however many follow.
TEST_P(EndSignalsTest, ASignalIsToldThroughThePipeAndTheFirstIsKept) {
  const int signal = GetParam();
  Dispose(signal, Counted);
  s_counted = 0;
  EndSignals endSignals;
  ASSERT_TRUE(endSignals.IsActive());
  EXPECT_EQ(EndSignals::FirstArrived(), 0);
  EXPECT_FALSE(Readable(endSignals.ReadFd()));
  EXPECT_EQ(endSignals.TakeArrived(), 0);

  ASSERT_EQ(::raise(signal), 0);
  EXPECT_EQ(s_counted, 0);  // the handler before is not run
  EXPECT_TRUE(Readable(endSignals.ReadFd()));
  const int other = signal == SIGTERM ? SIGINT : SIGTERM;
  ASSERT_EQ(::raise(other), 0);
  EXPECT_EQ(endSignals.TakeArrived(), signal);
  EXPECT_FALSE(Readable(endSignals.ReadFd()));
  EXPECT_EQ(EndSignals::FirstArrived(), signal);
  ASSERT_EQ(::raise(other), 0);
  EXPECT_EQ(endSignals.TakeArrived(), other);
  EXPECT_EQ(EndSignals::FirstArrived(), signal);
}

// Once the object is gone, the signal has the disposition it had before.
TEST_P(EndSignalsTest, TheDispositionBeforeComesBack) {
  const int signal = GetParam();
  Dispose(signal, Counted);
  s_counted = 0;
  {
    EndSignals endSignals;
    EXPECT_NE(HandlerOf(signal), &EndSignalsTest::Counted);
  }
  EXPECT_EQ(HandlerOf(signal), &EndSignalsTest::Counted);
  ASSERT_EQ(::raise(signal), 0);
  EXPECT_EQ(s_counted, 1);
}

// A signal the process was started ignoring (HUP under nohup, INT in a background job) stays
// ignored: it neither ends the program nor is told.
TEST_P(EndSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const int signal = GetParam();
  Dispose(signal, SIG_IGN);
  EndSignals endSignals;
  EXPECT_EQ(HandlerOf(signal), SIG_IGN);
  ASSERT_EQ(::raise(signal), 0);
  EXPECT_FALSE(Readable(endSignals.ReadFd()));
  EXPECT_EQ(endSignals.TakeArrived(), 0);
  EXPECT_EQ(EndSignals::FirstArrived(), 0);
}

// After the program's end the process ends by the signal itself, whatever handled it before.
TEST_P(EndSignalsTest, EndBySignalEndsTheProcessByThatSignal) {
  const int signal = GetParam();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EndSignals endSignals;
        ::raise(signal);
        EndBySignal(EndSignals::FirstArrived());
      },
      ::testing::KilledBySignal(signal), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         SignalName);

// The end a signal asks for is bounded: kEndBoundMs after the first end signal (on the bound's
// clock) the overrun is called once, with that signal. A later signal neither restarts nor
// shortens the count; without a signal nothing counts; once the bound is gone (the end over in
// time) nothing is called, however far the clock moves.
struct BoundCase {
  const char* name;
  std::vector<int> signals;     // raised one after another, the first at the start
  std::uint32_t secondAfterMs;  // the clock's move before the second signal
  std::uint32_t movedMs;        // the clock's whole move while the bound lives
  int overrun;                  // the signal the overrun is called with; 0: not called
};

class EndBoundTest : public EndSignalsTest {};

TEST_F(EndBoundTest, TheEndIsCutOnceTheBoundHasPassedSinceTheFirstSignal) {
  const BoundCase cases[] = {
      {"no signal", {}, 0, 10 * kEndBoundMs, 0},
      {"term, the bound passes", {SIGTERM}, 0, kEndBoundMs, SIGTERM},
      {"hup, a moment short of the bound", {SIGHUP}, 0, kEndBoundMs - 1, 0},
      {"term, then int at half", {SIGTERM, SIGINT}, kEndBoundMs / 2, kEndBoundMs, SIGTERM},
      {"int, then term short of the bound", {SIGINT, SIGTERM}, kEndBoundMs - 1, kEndBoundMs - 1, 0},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int signal : kEndSignals)
      Dispose(signal, Counted);
    s_counted = 0;
    EndSignals endSignals;
    testing::ManualClock clock;
    std::mutex lock;
    std::vector<int> overruns;
    const auto told = [&] {
      const std::lock_guard guard(lock);
      return overruns;
    };
    auto bound = std::make_unique<EndBound>(clock, kEndBoundMs, [&](int signal) {
      const std::lock_guard guard(lock);
      overruns.push_back(signal);
    });
    for (std::size_t i = 0; i < c.signals.size(); ++i) {
      if (i == 1)
        clock.Advance(c.secondAfterMs);
      ASSERT_EQ(::raise(c.signals[i]), 0);
      ASSERT_TRUE(clock.WaitForWaiters(1));  // the count runs (and goes on after a second signal)
    }
    clock.Advance(c.movedMs - (c.signals.size() > 1 ? c.secondAfterMs : 0));
    if (c.overrun != 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (told().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (!c.signals.empty()) {
      ASSERT_TRUE(clock.WaitForWaiters(1));  // the count looked at the time and goes on
    }
    EXPECT_EQ(told(), c.overrun == 0 ? std::vector<int>{} : std::vector<int>{c.overrun});
    bound.reset();
    clock.Advance(10 * kEndBoundMs);
    EXPECT_EQ(told(), c.overrun == 0 ? std::vector<int>{} : std::vector<int>{c.overrun});
    EXPECT_EQ(s_counted, 0);
  }
}

// Only TERM, HUP and INT are caught: PIPE, QUIT and the rest keep what they had.
TEST(EndSignalsOthersTest, OtherSignalsKeepTheirDisposition) {
  const auto handlerOf = [](int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
  };
  const int others[] = {SIGPIPE, SIGQUIT, SIGUSR1, SIGCHLD};
  std::array<void (*)(int), std::size(others)> before{};
  for (std::size_t i = 0; i < before.size(); ++i)
    before[i] = handlerOf(others[i]);
  EndSignals endSignals;
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(handlerOf(others[i]), before[i]) << others[i];
}

}  // namespace
}  // namespace platform
