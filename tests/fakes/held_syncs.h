// A disk whose sync does not answer until the test lets it: while a HeldSyncs lives, every sync
// of the process (platform::SyncToDisk) waits at a gate, then does the system's sync.
// ReturnsWhileHeld runs a road of the program with the gate shut and tells whether it came back
// without the gate opened; a road that waits for a sync is let go after the long bound of the
// waits (the gate opened by a guard), so that such a test fails instead of hanging.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "fakes/wait_until.h"
#include "platform/disk_sync.h"
#include "platform/sync.h"

namespace fakes {

class HeldSyncs {
 public:
  HeldSyncs() {
    // The call keeps what it uses: a sync may still be leaving the gate when the HeldSyncs goes.
    platform::SetSyncCall([state = m_state](int fd, platform::SyncKind kind) {
      ++state->entered;
      state->gate.Wait();
      return kind == platform::SyncKind::kData ? ::fdatasync(fd) : ::fsync(fd);
    });
  }
  ~HeldSyncs() {
    Release();
    platform::SetSyncCall({});
  }
  HeldSyncs(const HeldSyncs&) = delete;
  HeldSyncs& operator=(const HeldSyncs&) = delete;

  void Release() { m_state->gate.Set(); }
  bool Released() { return m_state->gate.IsSet(); }
  // Syncs begun so far.
  std::uint32_t Entered() const { return m_state->entered.load(); }

 private:
  struct State {
    platform::Event gate{platform::ResetMode::Manual};
    std::atomic<std::uint32_t> entered{0};
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs road on the calling thread with the syncs held; true when it returned with the gate still
// shut.
inline bool ReturnsWhileHeld(HeldSyncs& syncs, const std::function<void()>& road) {
  platform::Event returned(platform::ResetMode::Manual);
  std::atomic<bool> guardOpened{false};
  std::thread guard([&] {
    if (!returned.Wait(static_cast<std::uint32_t>(kWaitLimit.count()))) {
      guardOpened = true;
      syncs.Release();
    }
  });
  road();
  const bool held = !syncs.Released();
  returned.Set();
  guard.join();
  return held && !guardOpened;
}

}  // namespace fakes
