// How long the window's thread stands, for measuring what holds up a window (a slow disk, a wait
// for another thread). Preloaded into the client,
//   LD_PRELOAD=build/release/tools/window_stall/libkavelin_window_stall.so kavelin
// it hands the Qt GUI thread a small call every 10 ms and tells on the standard error each time
// that call waited longer than KAVELIN_STALL_MS milliseconds (50 by default) for the thread to run
// it: when the stand began and how long it lasted (milliseconds of CLOCK_REALTIME, as `date
// +%s%3N` gives them, so that a script's own log of what it did lines up). At its end it tells the
// longest stand. Nothing of it is part of the program.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long RealtimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class Probe {
 public:
  Probe() {
    const char* text = std::getenv("KAVELIN_STALL_MS");
    m_thresholdMs = text != nullptr ? std::atol(text) : 50;
    m_thread = std::thread([this] { Run(); });
  }
  ~Probe() {
    m_stop = true;
    m_thread.join();
    std::fprintf(stderr, "window_stall: longest stand %lld ms\n", m_longestMs.load());
  }

 private:
  void Run() {
    while (!m_stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!PostOne()) {
        continue;
      }
      const Clock::time_point sent = Clock::now();
      const long long sentReal = RealtimeMs();
      while (!m_stop && !m_delivered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(m_mutex);
        if (m_gone) {
          break;
        }
      }
      const long long stood =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
      if (m_delivered && stood > m_thresholdMs) {
        std::fprintf(stderr, "window_stall: the window's thread stood %lld ms from %lld\n", stood,
                     sentReal);
      }
      if (m_delivered && stood > m_longestMs) {
        m_longestMs = stood;
      }
    }
  }

  // Posts the call to the application's thread; false while there is no application (or no
  // more). The first post also hooks the application's end, so that nothing is posted to it after.
  bool PostOne() {
    std::lock_guard lock(m_mutex);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || m_gone) {
      if (application == nullptr) {
        m_gone = false;
        m_hooked = false;
      }
      return false;
    }
    if (!m_hooked) {
      m_hooked = true;
      QObject::connect(application, &QObject::destroyed, [this] {
        std::lock_guard gone(m_mutex);
        m_gone = true;
      });
    }
    m_delivered = false;
    QMetaObject::invokeMethod(
        application, [this] { m_delivered = true; }, Qt::QueuedConnection);
    return true;
  }

  long m_thresholdMs = 50;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_delivered{false};
  std::atomic<long long> m_longestMs{0};
  std::mutex m_mutex;
  bool m_gone = false;
  bool m_hooked = false;
  std::thread m_thread;
};

Probe g_probe;

}  // namespace
