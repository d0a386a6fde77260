// Saves that a window asks for, done on a thread of their own, so that a slow disk never holds
// the window: the sync that puts a file on the disk takes as long as the disk needs (seconds on a
// network share or a USB disk). The saves run one after another in the order they were asked
// for. A file that a save of the queue writes is read as its latest save leaves it
// (PendingBytes), also before that save is done, and the program's end waits for the saves
// (WaitUntilDone), so that an end never loses a save asked for before it. A crash before a save is
// done loses it, as a crash just before it was asked for would.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {

class SaveQueue {
 public:
  SaveQueue();
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;
  // Does the saves still waiting, then ends the queue's thread.
  ~SaveQueue();

  // Queues job: it runs on the queue's thread after every save queued before it.
  void Post(std::function<void()> job);
  // Queues the write of bytes over the file at path (WriteFileAtomically: a temporary file
  // written and synced, renamed over the file, the folder synced); done(written) runs on the
  // queue's thread once it is over. A write of the same file that has not begun yet writes these
  // bytes instead of its own (the latest wins), in its place in the order.
  void WriteFile(std::filesystem::path path, std::vector<std::uint8_t> bytes,
                 std::function<void(bool written)> done = {});
  // The bytes of the latest write of path that is not over yet: what the file holds once it is.
  // Nothing when no write of path waits or runs.
  std::optional<std::vector<std::uint8_t>> PendingBytes(const std::filesystem::path& path) const;
  // Waits until every save queued before the call is over, at most timeoutMs; true when they are.
  bool WaitUntilDone(std::uint32_t timeoutMs = kInfinite);

 private:
  struct Save {
    std::function<void()> job;  // a job of Post, or else the write of a file
    std::filesystem::path file;
    std::vector<std::uint8_t> bytes;
    std::vector<std::function<void(bool)>> done;
  };

  void Queue(std::shared_ptr<Save> save);
  static void Run(const Save& save);
  std::uint32_t RunSaves();

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::shared_ptr<Save>> m_waiting;
  std::shared_ptr<const Save> m_running;
  std::uint64_t m_queued = 0;  // saves queued so far (a write taken over by a later one is one)
  std::uint64_t m_over = 0;    // of them, those over: the first m_over in the order
  bool m_closing = false;
  bool m_threadRuns = false;
  Thread m_thread;
};

// The program's one queue, started at its first use.
SaveQueue& ProgramSaves();

}  // namespace platform
