/*
 * Runs saves one after another on one thread. Post and WriteFile build a Save, and Queue appends
 * it to m_waiting. RunSaves takes each in turn and marks it in m_running while it runs. The
 * counters m_queued and m_over let WaitUntilDone wait for exactly what was queued before it.
 * WriteFile merges into a waiting write of the same path, and when the thread did not start, saves
 * run at once on the caller.
 */
#include "platform/save_queue.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/folders.h"

namespace platform {

SaveQueue::SaveQueue() {
  // When Start reports failure, m_threadRuns stays false and Queue runs each save on the calling
  // thread.
  m_threadRuns = m_thread.Start("SaveThread", [this](const StopToken&) { return RunSaves(); });
}

SaveQueue::~SaveQueue() {
  {
    const std::lock_guard lock(m_mutex);
    m_closing = true;
  }
  // RunSaves returns only once m_waiting is empty, so the join also waits for every save still
  // queued.
  m_changed.notify_all();
  m_thread.Join();
}

void SaveQueue::Post(std::function<void()> job) {
  auto save = std::make_shared<Save>();
  save->job = std::move(job);
  Queue(std::move(save));
}

void SaveQueue::WriteFile(std::filesystem::path path, std::vector<std::uint8_t> bytes,
                          std::function<void(bool written)> done) {
  {
    const std::lock_guard lock(m_mutex);
    // Searched from the back so the latest waiting write of path takes the bytes; a running write
    // is no longer in m_waiting and is left alone. m_queued is not raised because the merged write
    // is already counted.
    const auto waiting = std::find_if(m_waiting.rbegin(), m_waiting.rend(),
                                      [&](const auto& save) { return save->file == path; });
    if (m_threadRuns && waiting != m_waiting.rend()) {
      (*waiting)->bytes = std::move(bytes);
      if (done) {
        (*waiting)->done.push_back(std::move(done));
      }
      return;
    }
  }
  auto save = std::make_shared<Save>();
  save->file = std::move(path);
  save->bytes = std::move(bytes);
  if (done) {
    save->done.push_back(std::move(done));
  }
  Queue(std::move(save));
}

void SaveQueue::Queue(std::shared_ptr<Save> save) {
  {
    const std::lock_guard lock(m_mutex);
    if (m_threadRuns) {
      m_waiting.push_back(std::move(save));
      ++m_queued;
      m_changed.notify_all();
      return;
    }
  }
  // No thread could be made for the queue: the save is done at once rather than lost.
  Run(*save);
}

std::optional<std::vector<std::uint8_t>> SaveQueue::PendingBytes(
    const std::filesystem::path& path) const {
  const std::lock_guard lock(m_mutex);
  const auto waiting = std::find_if(m_waiting.rbegin(), m_waiting.rend(),
                                    [&](const auto& save) { return save->file == path; });
  if (waiting != m_waiting.rend()) {
    return (*waiting)->bytes;
  }
  // A write already taken off the queue still counts as pending until RunSaves clears m_running
  // after it.
  if (m_running && !m_running->job && m_running->file == path) {
    return m_running->bytes;
  }
  return std::nullopt;
}

bool SaveQueue::WaitUntilDone(std::uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  // Saves queued later are not waited for, and m_over grows in queue order, so m_over reaching
  // target means every earlier save is over; e.g. m_queued 5 and m_over 3 waits for two more.
  const std::uint64_t target = m_queued;
  const auto over = [&] { return m_over >= target; };
  if (timeoutMs == kInfinite) {
    m_changed.wait(lock, over);
    return true;
  }
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), over);
}

void SaveQueue::Run(const Save& save) {
  if (save.job) {
    save.job();
    return;
  }
  const bool written = WriteFileAtomically(save.file, save.bytes);
  for (const auto& done : save.done) {
    done(written);
  }
}

std::uint32_t SaveQueue::RunSaves() {
  for (;;) {
    std::shared_ptr<Save> save;
    {
      std::unique_lock lock(m_mutex);
      // Wakes on new work or on closing; while closing, the saves still waiting are run before the
      // thread returns.
      m_changed.wait(lock, [&] { return !m_waiting.empty() || m_closing; });
      if (m_waiting.empty()) {
        return 0;
      }
      save = std::move(m_waiting.front());
      m_waiting.pop_front();
      m_running = save;
    }
    Run(*save);
    {
      const std::lock_guard lock(m_mutex);
      // Cleared and counted under one lock, so PendingBytes and WaitUntilDone never see the save
      // both pending and over.
      m_running.reset();
      ++m_over;
    }
    m_changed.notify_all();
  }
}

SaveQueue& ProgramSaves() {
  static SaveQueue saves;
  return saves;
}

}  // namespace platform
