#include "platform/end_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// What the handler reaches: lock-free atomics only (the handler runs on any thread, between any
// two instructions of it).
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_firstArrived{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Posted by the handler at each signal (sem_post is async-signal safe): EndBound's thread waits
// on it for the first one.
struct Arrivals {
  Arrivals() { ::sem_init(&count, 0, 0); }
  sem_t count{};
};
Arrivals g_arrivals;

extern "C" void OnEndSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  g_firstArrived.compare_exchange_strong(none, signal);
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    // The pipe does not block: when it is full, the signals it holds already tell the GUI
    // thread enough.
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  ::sem_post(&g_arrivals.count);
  errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    return;
  }
  m_readFd = fds[0];
  m_writeFd = fds[1];
  g_firstArrived = 0;
  g_writeFd = m_writeFd;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) {
    sigaddset(&action.sa_mask, signal);
  }
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    if (::sigaction(kEndSignals[i], nullptr, &m_previous[i]) != 0 ||
        m_previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    m_caught[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
  }
}

EndSignals::~EndSignals() {
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    if (m_caught[i]) {
      ::sigaction(kEndSignals[i], &m_previous[i], nullptr);
    }
  }
  g_writeFd = -1;
  g_firstArrived = 0;
  if (m_readFd >= 0) {
    ::close(m_readFd);
  }
  if (m_writeFd >= 0) {
    ::close(m_writeFd);
  }
}

int EndSignals::TakeArrived() {
  int first = 0;
  if (m_readFd < 0) {
    return first;
  }
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return first;
    }
    if (first == 0) {
      first = bytes[0];
    }
  }
}

int EndSignals::FirstArrived() {
  return g_firstArrived.load();
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &unblocked, nullptr);
  ::raise(signal);
  // A signal whose default action does not end the process: the status a shell gives a process
  // ended by it.
  std::_Exit(128 + signal);
}

EndBound::EndBound(IClock& clock, std::uint32_t boundMs, std::function<void(int signal)> overrun) {
  m_thread.Start("EndBound", [&clock, boundMs, overrun = std::move(overrun)](StopToken stop) {
    // Each post is a signal (or this object's end); only the first signal counts, and posts left
    // from signals before the EndSignals object that lives now are passed over.
    while (EndSignals::FirstArrived() == 0) {
      if (::sem_wait(&g_arrivals.count) != 0 && errno != EINTR) {
        return 1u;
      }
      if (stop.StopRequested()) {
        return 0u;
      }
    }
    const int signal = EndSignals::FirstArrived();
    if (clock.WaitAny({&stop.StopEvent()}, boundMs) == kWaitTimeout) {
      overrun(signal);
    }
    return 0u;
  });
}

EndBound::~EndBound() {
  m_thread.RequestStop();
  ::sem_post(&g_arrivals.count);
  m_thread.Join();
}

}  // namespace platform
