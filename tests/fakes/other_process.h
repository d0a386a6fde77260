// Another process, forked from the test: it runs until the test lets it end, and may hold an
// exclusive lock (flock) on a file meanwhile, as another copy of the program holds it, or a copy
// stopped in its work, or a network share that keeps the lock of a client that is gone. The
// lock is held before the constructor returns.
//
// As a watchdog the process ends by itself after a long real time. Code that waits for the lock
// without a bound then ends its test as a failure (StillRuns false once the wait is over)
// instead of hanging it; a test that passes never comes near that time.
//
// The child runs only system calls that are safe after a fork of a process with threads.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

namespace fakes {

class OtherProcess {
 public:
  static constexpr int kWatchdogMs = 20000;

  // A process that holds nothing.
  OtherProcess() : OtherProcess(std::nullopt) {}
  // A process holding an exclusive lock on file (created when missing). Locked() tells
  // whether it got it.
  explicit OtherProcess(const std::optional<std::filesystem::path>& lockedFile) {
    int ready[2] = {-1, -1};
    int release[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0)
      return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    const std::string path = lockedFile ? lockedFile->string() : std::string();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char answer = '1';
      if (!path.empty()) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
          answer = '0';
      }
      (void)!::write(ready[1], &answer, 1);
      pollfd wait{release[0], POLLIN, 0};
      while (::poll(&wait, 1, kWatchdogMs) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char answer = '0';
    if (m_pid > 0) {
      while (::read(ready[0], &answer, 1) < 0 && errno == EINTR) {
      }
    }
    ::close(ready[0]);
    m_locked = answer == '1' && lockedFile.has_value();
  }
  ~OtherProcess() { End(); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  pid_t Pid() const { return m_pid; }
  bool Locked() const { return m_locked; }

  // The process has not ended: a lock it took is still held.
  bool StillRuns() const {
    if (m_pid <= 0 || m_ended)
      return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == 0)
      return true;
    m_ended = true;
    return false;
  }

  // Lets the process end (its lock goes with it) and waits for its end.
  void End() {
    if (m_release >= 0) {
      ::close(m_release);
      m_release = -1;
    }
    if (m_pid > 0 && !m_ended) {
      int status = 0;
      while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
      }
      m_ended = true;
    }
  }

 private:
  pid_t m_pid = -1;
  int m_release = -1;
  bool m_locked = false;
  mutable bool m_ended = false;
};

// The id of a process that has ended (forked, ended and reaped).
inline pid_t EndedProcessId() {
  OtherProcess process;
  process.End();
  return process.Pid();
}

}  // namespace fakes
