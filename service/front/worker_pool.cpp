#include "service/front/worker_pool.h"

#include <exception>
#include <optional>
#include <stdexcept>

#include "service/readers/text_reader.h"

namespace ocr_service {
namespace {

// A job whose client has stopped waiting is not started; one that runs past
// that time is stopped by its reader. Either way its client has the
// protocol's internal error, and the worker is free for the next job.
void run_in_time(ReaderSet &readers, const ReadingTask &read, JobClock::time_point deadline) {
  if (deadline != JobClock::time_point::max() && JobClock::now() >= deadline)
    return;
  job_deadline = deadline;
  try {
    read(readers);
  } catch (const std::exception &) {
  }
  job_deadline = JobClock::time_point::max();
}

} // namespace

WorkerPool::WorkerPool(int workers, int queue_capacity, const EngineFactory &make_engine)
    : WorkerPool(workers, queue_capacity, ReaderSetMaker([&make_engine] {
                   ReaderSet readers;
                   readers.add(std::make_unique<TextReader>(make_engine()));
                   return readers;
                 })) {}

WorkerPool::WorkerPool(int workers, int queue_capacity, const ReaderSetMaker &make_readers)
    : capacity_(queue_capacity) {
  std::mutex start_mutex;
  std::condition_variable started;
  int ready = 0, failed = 0;
  for (int i = 0; i < workers; ++i) {
    threads_.emplace_back([&, this] {
      std::optional<ReaderSet> readers;
      try {
        readers = make_readers();
      } catch (const std::exception &) {
      }
      {
        // Notified under the lock: the constructor's locals must outlive it.
        std::lock_guard lock(start_mutex);
        ++(readers ? ready : failed);
        started.notify_one();
      }
      if (readers)
        work(*readers);
    });
  }
  std::unique_lock lock(start_mutex);
  started.wait(lock, [&] { return ready + failed == workers; });
  if (failed > 0) {
    lock.unlock();
    shut_down();
    throw std::runtime_error("the recognition engine could not be loaded");
  }
}

WorkerPool::~WorkerPool() {
  shut_down();
}

void WorkerPool::shut_down() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread &thread : threads_) {
    if (thread.joinable())
      thread.join();
  }
  // Their clients learn it as the internal error.
  waiting_.clear();
}

// Queued jobs whose time is up have had their answer; they hold no place.
void WorkerPool::drop_late_jobs() {
  auto now = JobClock::now();
  for (auto task = waiting_.begin(); task != waiting_.end();) {
    if (task->deadline > now)
      ++task;
    else
      task = waiting_.erase(task);
  }
}

bool WorkerPool::queue(JobClock::time_point deadline, ReadingTask task) {
  {
    std::lock_guard lock(mutex_);
    drop_late_jobs();
    if (stopping_ || static_cast<int>(waiting_.size()) >= idle_ + capacity_)
      return false;
    waiting_.push_back(Task{deadline, std::move(task)});
  }
  wake_.notify_one();
  return true;
}

std::optional<RecognitionOutcome> WorkerPool::run(RecognitionJob job) {
  JobClock::time_point deadline = job.deadline;
  return read_on_worker<RecognitionOutcome>(
      *this, deadline,
      [job = std::move(job)](ReaderSet &readers) {
        return readers.get<TextReader>().engine().recognize(job);
      },
      RecognitionOutcome{ErrorCode::internal, {}});
}

std::size_t WorkerPool::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void WorkerPool::work(ReaderSet &readers) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (stopping_)
      return;
    Task task = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    run_in_time(readers, task.read, task.deadline);
    task.read = nullptr; // its promise goes with it, before the next wait
    lock.lock();
  }
}

} // namespace ocr_service
