/*
 * Runs the jobs handed over, one at a time and in order, on a worker thread that the first
 * HandOver starts. Jobs wait in a deque under m_mutex, and m_pending counts the queued and running
 * ones. m_work wakes the worker for new work or the end, and m_done wakes waiters once m_pending
 * falls to zero. The destructor sets m_ending and joins, and the worker empties the queue before
 * it returns.
 */
#include "media/record/record_finisher.h"

#include <chrono>
#include <utility>

#include "platform/sync.h"

CRecordFinisher::CRecordFinisher(std::string threadName) : m_threadName(std::move(threadName)) {}

CRecordFinisher::~CRecordFinisher() {
  {
    const std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  m_work.notify_all();
  m_thread.Join();
}

void CRecordFinisher::HandOver(Job job) {
  bool start = false;
  {
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    ++m_pending;
    // exchange returns the old flag, so only the first HandOver starts the thread; later ones only
    // wake it.
    start = !std::exchange(m_started, true);
  }
  if (!start) {
    m_work.notify_one();
    return;
  }
  if (!m_thread.Start(m_threadName, [this](const platform::StopToken&) { return RunJobs(true); })) {
    // No thread (the system refused one): the caller finishes what is queued itself.
    {
      const std::lock_guard lock(m_mutex);
      // Cleared so that a later HandOver tries to start the thread again.
      m_started = false;
    }
    RunJobs(false);
  }
}

bool CRecordFinisher::WaitUntilDone(std::uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  const auto done = [this] { return m_pending == 0; };
  if (timeoutMs == platform::kInfinite) {
    m_done.wait(lock, done);
    return true;
  }
  return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

bool CRecordFinisher::Busy() const {
  const std::lock_guard lock(m_mutex);
  return m_pending != 0;
}

std::uint32_t CRecordFinisher::RunJobs(bool untilEnd) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (untilEnd) {
      m_work.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
    }
    if (m_jobs.empty()) {
      return 0;  // everything handed over is done
    }
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // Unlocked while the job waits on the disk, so HandOver, Busy and WaitUntilDone are not held
    // up behind it.
    lock.unlock();
    job();
    lock.lock();
    // Counted down only after the job ran, so Busy stays true and WaitUntilDone keeps waiting
    // while a job is still running.
    if (--m_pending == 0) {
      m_done.notify_all();
    }
  }
}
