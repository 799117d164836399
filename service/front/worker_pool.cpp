#include "service/front/worker_pool.h"

#include <exception>
#include <stdexcept>

namespace ocr_service {
namespace {

// A job whose client has stopped waiting is not started; one that runs past
// that time is stopped by its engine. Either way the answer is the
// protocol's internal error, and the worker is free for the next job.
RecognitionOutcome run_in_time(Engine &engine, const RecognitionJob &job) {
  if (job.deadline != JobClock::time_point::max() && JobClock::now() >= job.deadline)
    return {ErrorCode::internal, {}};
  job_deadline = job.deadline;
  RecognitionOutcome outcome;
  try {
    outcome = engine.recognize(job);
  } catch (const std::exception &) {
    outcome = {ErrorCode::internal, {}};
  }
  job_deadline = JobClock::time_point::max();
  return outcome;
}

} // namespace

WorkerPool::WorkerPool(int workers, int queue_capacity, const EngineFactory &make_engine)
    : capacity_(queue_capacity) {
  std::mutex start_mutex;
  std::condition_variable started;
  int ready = 0, failed = 0;
  for (int i = 0; i < workers; ++i) {
    threads_.emplace_back([&, this] {
      std::unique_ptr<Engine> engine;
      try {
        engine = make_engine();
      } catch (const std::exception &) {
      }
      {
        // Notified under the lock: the constructor's locals must outlive it.
        std::lock_guard lock(start_mutex);
        ++(engine ? ready : failed);
        started.notify_one();
      }
      if (engine)
        work(*engine);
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
  for (Task &task : waiting_)
    task.done.set_value({ErrorCode::internal, {}});
  waiting_.clear();
}

// Queued jobs whose time is up have had their answer; they hold no place.
void WorkerPool::drop_late_jobs() {
  auto now = JobClock::now();
  for (auto task = waiting_.begin(); task != waiting_.end();) {
    if (task->job.deadline > now) {
      ++task;
      continue;
    }
    task->done.set_value({ErrorCode::internal, {}});
    task = waiting_.erase(task);
  }
}

std::optional<RecognitionOutcome> WorkerPool::run(RecognitionJob job) {
  std::future<RecognitionOutcome> outcome;
  JobClock::time_point deadline = job.deadline;
  {
    std::lock_guard lock(mutex_);
    drop_late_jobs();
    if (stopping_ || static_cast<int>(waiting_.size()) >= idle_ + capacity_)
      return std::nullopt;
    waiting_.push_back(Task{std::move(job), {}});
    outcome = waiting_.back().done.get_future();
  }
  wake_.notify_one();
  // An engine stops at its deadline between its steps, but not inside a
  // step it cannot leave (Tesseract reading one very long line of noise
  // can take minutes). The client is answered when its time is up all the
  // same, whether its job runs or waits behind such a one; the worker takes
  // the next job once it is free.
  if (deadline != JobClock::time_point::max() &&
      outcome.wait_until(deadline + kLateAnswerGrace) == std::future_status::timeout)
    return RecognitionOutcome{ErrorCode::internal, {}};
  return outcome.get();
}

std::size_t WorkerPool::waiting() {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void WorkerPool::work(Engine &engine) {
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
    task.done.set_value(run_in_time(engine, task.job));
    lock.lock();
  }
}

} // namespace ocr_service
