/*
 * Starts, stops and tracks the engine's worker threads, and guards the handle fields they share.
 * One process-wide lock covers every thread, event and semaphore field, so a field is only read or
 * swapped under it and then used through a copy outside it. A thread that does not end within its
 * stop timeout moves to the abandoned list with its group, where the count and wait functions look
 * for it later. Ids come from one counter beginning at 0x1000, and a stop resets the field's id to
 * 0.
 */
#include "app/engine_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "app/trace.h"

namespace app {
namespace {

std::mutex& FieldLock() {
  static std::mutex lock;
  return lock;
}

std::atomic<std::uint32_t> g_nextThreadId{0x1000};

struct AbandonedThread {
  std::shared_ptr<platform::Thread> thread;
  ThreadGroup group = ThreadGroup::kOther;
};

struct Abandoned {
  std::mutex lock;
  std::vector<AbandonedThread> threads;
};

Abandoned& TheAbandoned() {
  static Abandoned abandoned;
  return abandoned;
}

}  // namespace

bool StartEngineThread(ThreadHandle& field, std::uint32_t& id, const char* name, ThreadBody body,
                       platform::ThreadPriority priority) {
  // An empty body or a failed Start leaves the field and the id as they were.
  if (!body) {
    return false;
  }
  auto thread = std::make_unique<platform::Thread>();
  if (!thread->Start(name, std::move(body), priority)) {
    return false;
  }
  // The lock is taken only after Start succeeded, so the new thread may already run before the
  // field holds it.
  const std::lock_guard lock(FieldLock());
  if (field) {
    // A thread left in the field (it should have been stopped first): give it up properly.
    field->RequestStop();
    const std::lock_guard abandonedLock(TheAbandoned().lock);
    TheAbandoned().threads.push_back({std::move(field), ThreadGroup::kOther});
  }
  field = std::move(thread);
  id = g_nextThreadId.fetch_add(1);
  return true;
}

std::uint32_t StopEngineThread(const char* routine, const char* name, ThreadHandle& field,
                               std::uint32_t& id, std::uint32_t timeoutMs, StopOptions options) {
  ThreadHandle thread;
  std::uint32_t threadId = 0;
  {
    const std::lock_guard lock(FieldLock());
    thread = std::move(field);
    threadId = id;
    id = 0;
  }
  // An empty field has nothing to stop: the code is 0 and no trace line is written.
  if (!thread) {
    return 0;
  }
  const bool ended = thread->StopAndJoin(timeoutMs);
  const std::uint32_t code = ended ? 0 : platform::kForcedExitCode;
  if (options.traced) {
    const bool hex = options.idFormat == ThreadIdFormat::Hex;
    const char* idFormat =
        hex ? "%s: %s 0x%x is exit with code %u\n" : "%s: %s 0x%lu is exit with code %u\n";
    std::string line =
        hex ? FormatDebugText(idFormat, routine, name, threadId, code)
            : FormatDebugText(idFormat, routine, name, static_cast<unsigned long>(threadId), code);
    TraceLine(line);
  }
  // A thread still running after timeoutMs is kept alive on the abandoned list under the caller's
  // group instead of being dropped.
  if (!ended) {
    const std::lock_guard lock(TheAbandoned().lock);
    TheAbandoned().threads.push_back({std::move(thread), options.group});
  }
  return code;
}

bool EngineThreadRunning(const ThreadHandle& field) {
  const std::lock_guard lock(FieldLock());
  return field && field->IsRunning();
}

void RequestEngineThreadStop(const ThreadHandle& field) {
  const std::lock_guard lock(FieldLock());
  if (field) {
    field->RequestStop();
  }
}

namespace {

bool InGroup(const AbandonedThread& entry, std::optional<ThreadGroup> group) {
  return !group || entry.group == *group;
}

// The abandoned threads of the group (all without one), taken under the lock: they are joined
// outside it, so a thread being given up meanwhile never waits for a join.
std::vector<std::shared_ptr<platform::Thread>> AbandonedOf(std::optional<ThreadGroup> group) {
  Abandoned& abandoned = TheAbandoned();
  const std::lock_guard lock(abandoned.lock);
  std::vector<std::shared_ptr<platform::Thread>> threads;
  for (const AbandonedThread& entry : abandoned.threads) {
    if (InGroup(entry, group)) {
      threads.push_back(entry.thread);
    }
  }
  return threads;
}

void Forget(const std::shared_ptr<platform::Thread>& ended) {
  Abandoned& abandoned = TheAbandoned();
  const std::lock_guard lock(abandoned.lock);
  std::erase_if(abandoned.threads,
                [&](const AbandonedThread& entry) { return entry.thread == ended; });
}

}  // namespace

std::size_t AbandonedThreadCount(std::optional<ThreadGroup> group) {
  std::size_t running = 0;
  for (const auto& thread : AbandonedOf(group)) {
    // Join(0) only polls, and ended threads stay on the list; only WaitForAbandonedThreads removes
    // them.
    if (!thread->Join(0)) {
      ++running;
    }
  }
  return running;
}

bool WaitForAbandonedThreads(std::uint32_t timeoutMs, std::optional<ThreadGroup> group) {
  // All joins share one deadline: with timeoutMs 500 and a first thread ending after 300 ms, the
  // second join gets about 200 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool allEnded = true;
  for (const auto& thread : AbandonedOf(group)) {
    if (thread->Join(MillisecondsUntil(deadline))) {
      Forget(thread);
    } else {
      allEnded = false;
    }
  }
  return allEnded;
}

std::uint32_t MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // A passed deadline gives 0, never a negative count that would wrap: 5 ms late yields 0, so Join
  // only polls.
  return static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0));
}

// The copy keeps the object alive while the caller uses it, even if the field is replaced or
// cleared meanwhile.
EventHandle LoadHandle(const EventHandle& field) {
  const std::lock_guard lock(FieldLock());
  return field;
}

SemaphoreHandle LoadHandle(const SemaphoreHandle& field) {
  const std::lock_guard lock(FieldLock());
  return field;
}

void StoreHandle(EventHandle& field, EventHandle value) {
  const std::lock_guard lock(FieldLock());
  field = std::move(value);
}

void StoreHandle(SemaphoreHandle& field, SemaphoreHandle value) {
  const std::lock_guard lock(FieldLock());
  field = std::move(value);
}

void SignalEvent(const EventHandle& field) {
  // An empty field is skipped and nothing is signalled.
  if (EventHandle event = LoadHandle(field)) {
    event->Set();
  }
}

void ResetEvent(const EventHandle& field) {
  if (EventHandle event = LoadHandle(field)) {
    event->Reset();
  }
}

}  // namespace app
