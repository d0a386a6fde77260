// A slow disk for a whole process, for measuring what a slow disk (a network share, a USB disk)
// holds up in the client and its benchmarks. Preloaded,
//   LD_PRELOAD=build/release/tools/slow_sync/libkavelin_slow_sync.so KAVELIN_SLOW_SYNC_MS=2000
//   kavelin
// it makes every fsync(2) and fdatasync(2) of the process wait KAVELIN_SLOW_SYNC_MS milliseconds
// before it does it. With KAVELIN_SLOW_SYNC_LOG=1 each sync is told on the standard error: its
// thread (name and id), the file, and when it began and ended (milliseconds since the first
// sync). Nothing of it is part of the program.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

long EnvNumber(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atol(text) : 0;
}

double MillisecondsSinceFirst() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point first = Clock::now();
  return std::chrono::duration<double, std::milli>(Clock::now() - first).count();
}

std::string NameOf(int fd) {
  char name[512] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), name, sizeof name - 1);
  return length > 0 ? std::string(name, static_cast<std::size_t>(length)) : "?";
}

// The calling thread's name, as the program gave it.
std::string ThreadName() {
  const long tid = ::syscall(SYS_gettid);
  std::FILE* comm = std::fopen(("/proc/self/task/" + std::to_string(tid) + "/comm").c_str(), "r");
  char name[64] = {};
  if (comm != nullptr) {
    if (std::fgets(name, sizeof name, comm) == nullptr) {
      name[0] = '\0';
    }
    std::fclose(comm);
  }
  std::string text(name);
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text + " (" + std::to_string(tid) + ")";
}

template <typename Call>
int Slowly(const char* what, int fd, Call call) {
  static const long delayMs = EnvNumber("KAVELIN_SLOW_SYNC_MS");
  static const bool log = EnvNumber("KAVELIN_SLOW_SYNC_LOG") != 0;
  const double begun = MillisecondsSinceFirst();
  if (delayMs > 0) {
    timespec left{delayMs / 1000, (delayMs % 1000) * 1000000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  const int result = call(fd);
  const int error = errno;
  if (log) {
    std::fprintf(stderr, "slow_sync: %s on thread %s: %s %.0f..%.0f ms\n", what,
                 ThreadName().c_str(), NameOf(fd).c_str(), begun, MillisecondsSinceFirst());
  }
  errno = error;
  return result;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  using Function = int (*)(int);
  static const Function next = Next<Function>("fsync");
  return Slowly("fsync", fd, next);
}

extern "C" int fdatasync(int fd) {
  using Function = int (*)(int);
  static const Function next = Next<Function>("fdatasync");
  return Slowly("fdatasync", fd, next);
}
