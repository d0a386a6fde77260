// TERM, HUP and INT ask the program to end as its Close ends it: a logout, a shut-down of the
// computer or a service manager sends TERM, a closed terminal HUP, Ctrl-C INT. While an
// EndSignals object lives, each of these signals is caught: the handler only writes the signal's
// number into a pipe (async-signal safe), and the program reads the pipe where it can act, on its
// GUI thread. A signal the process was started ignoring (HUP under nohup, INT in a background
// job of a shell) stays ignored. Other signals (PIPE among them) keep their disposition.
//
// After the program has ended on such a signal, EndBySignal ends the process by that signal's
// own default action, so that whoever started it (a shell, a script, a service manager) sees it
// ended by that signal, as it would have without the program's clean end.
//
// The end a signal asks for is bounded as a whole (EndBound): a second signal changes nothing, so
// an end held up by something that does not answer (a lock another process keeps, a disk or a
// share that hangs, a thread that does not stop) would otherwise leave SIGKILL as the only way
// out. Once kEndBoundMs have passed since the first signal and the program has not ended, the
// process ends anyway, by that signal; the program's next start finishes the records it cut.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/thread.h"

namespace platform {

// The signals that ask the program to end.
inline constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGHUP, SIGINT};

class EndSignals {
 public:
  // Catches the end signals (one object at a time in a process). A process where the pipe cannot
  // be made keeps the signals' dispositions: IsActive is false.
  EndSignals();
  // Gives the signals back the dispositions they had before and closes the pipe.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  bool IsActive() const { return m_readFd >= 0; }
  // The pipe's end to watch: readable once a signal has arrived (-1 when not active).
  int ReadFd() const { return m_readFd; }
  // Reads the signals that arrived since the last call without waiting; the first of them, 0
  // when none.
  int TakeArrived();
  // The first signal that arrived since the object was made; 0 when none, and once the object
  // is gone.
  static int FirstArrived();

 private:
  int m_readFd = -1;
  int m_writeFd = -1;
  std::array<struct sigaction, kEndSignals.size()> m_previous{};
  std::array<bool, kEndSignals.size()> m_caught{};
};

// Ends the process by signal's default action (the program's own end is done): the signal's
// disposition is set back to the default, the signal unblocked and raised. Does not return.
[[noreturn]] void EndBySignal(int signal);

// The time the program has to end once an end signal has arrived. The end normally takes 0.1 to
// 0.4 s (0.7 s under ThreadSanitizer); each of its waits has a limit of its own (30 ms to 5 s),
// reached only when a thread or a disk does not answer. 10 s is far above any end that goes on
// by itself, short enough for a person at Ctrl-C, and well below a service manager's stop
// time-out (after which it would send SIGKILL, with no word of why).
inline constexpr std::uint32_t kEndBoundMs = 10000;

// While an object lives, the first end signal that arrives (told by the signal's handler itself,
// whatever the program's threads are doing) starts a count of boundMs on clock; when it runs out
// before the object is gone, overrun is called with that signal, on the object's own thread.
// The program's overrun ends the process. The object's end, the program's end done, stops the
// count; without an end signal nothing is counted. Made while an EndSignals lives, and gone
// before it.
class EndBound {
 public:
  EndBound(IClock& clock, std::uint32_t boundMs, std::function<void(int signal)> overrun);
  ~EndBound();
  EndBound(const EndBound&) = delete;
  EndBound& operator=(const EndBound&) = delete;

 private:
  Thread m_thread;
};

}  // namespace platform
