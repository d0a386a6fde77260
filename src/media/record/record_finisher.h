// Finishes the record files a recorder hands over, one after another in the order they came, on
// a thread of its own. The end of a record file waits for the disk, as long as the disk needs (its
// tail synced, an alarm record's entry in the alarm list, its header, the close): the frame pass
// the compose thread waits for, and a window's stop, only hand the file over and go on. The thread
// starts with the first file handed over and stays until the finisher goes; the finisher's end
// finishes every file handed over before it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/thread.h"

class CRecordFinisher {
 public:
  using Job = std::function<void()>;

  explicit CRecordFinisher(std::string threadName);
  // Finishes what was handed over, then ends the thread.
  ~CRecordFinisher();
  CRecordFinisher(const CRecordFinisher&) = delete;
  CRecordFinisher& operator=(const CRecordFinisher&) = delete;

  // Queues job behind those handed over before. Where no thread can be started, the job runs on
  // the caller's thread: a record is finished late rather than never.
  void HandOver(Job job);
  // Waits up to timeoutMs (platform::kInfinite: without limit) until every job handed over is
  // done; true when none is left.
  bool WaitUntilDone(std::uint32_t timeoutMs);
  // A job is queued or running.
  bool Busy() const;

 private:
  // Runs the queued jobs in their order; untilEnd: also those queued later, until the finisher's
  // end (the thread), else until none is queued (the caller's thread).
  std::uint32_t RunJobs(bool untilEnd);

  std::string m_threadName;
  mutable std::mutex m_mutex;
  std::condition_variable m_work;
  std::condition_variable m_done;
  std::deque<Job> m_jobs;     // with m_mutex
  std::size_t m_pending = 0;  // queued and running, with m_mutex
  bool m_started = false;     // the thread was started, with m_mutex
  bool m_ending = false;      // with m_mutex
  platform::Thread m_thread;
};
