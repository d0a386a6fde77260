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
#pragma once

#include <array>
#include <csignal>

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

}  // namespace platform
