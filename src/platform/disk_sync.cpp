/*
 * Routes each disk sync through one call, running the system's fdatasync or fsync unless a
 * process-wide replacement is set.
 */
#include "platform/disk_sync.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct SyncOverride {
  std::mutex mutex;
  std::shared_ptr<const SyncCall> call;
};

SyncOverride& Override() {
  static SyncOverride override;
  return override;
}

int SystemSync(int fd, SyncKind kind) {
  int result = 0;
  // Only EINTR is retried; any other failure returns -1 with errno set.
  do {
    result = kind == SyncKind::kData ? ::fdatasync(fd) : ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

bool SyncToDisk(int fd, SyncKind kind) {
  std::shared_ptr<const SyncCall> call;
  {
    const std::lock_guard lock(Override().mutex);
    // Copied under the lock and called outside it: a slow replacement holds no mutex, and a
    // concurrent SetSyncCall cannot free it mid-call.
    call = Override().call;
  }
  return (call ? (*call)(fd, kind) : SystemSync(fd, kind)) == 0;
}

void SetSyncCall(SyncCall call) {
  auto shared = call ? std::make_shared<const SyncCall>(std::move(call)) : nullptr;
  const std::lock_guard lock(Override().mutex);
  Override().call = std::move(shared);
}

}  // namespace platform
