// Recognition workers: a fixed number of threads, each with its own readers
// made once when the pool starts, fed from a bounded queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "service/readers/reader_set.h"
#include "service/recognition/recognition_job.h"

namespace ocr_service {

class WorkerPool final : public JobRunner, public ReadingRunner {
public:
  // Makes every worker's readers before returning; throws std::runtime_error
  // when one cannot be made. queue_capacity is how many jobs may wait beyond
  // those the idle workers take at once.
  WorkerPool(int workers, int queue_capacity, const ReaderSetMaker &make_readers);
  // Workers that hold the text engine alone.
  WorkerPool(int workers, int queue_capacity, const EngineFactory &make_engine);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool &) = delete;
  WorkerPool &operator=(const WorkerPool &) = delete;

  // A text recognition, by the worker's text engine.
  std::optional<RecognitionOutcome> run(RecognitionJob job) override;
  bool queue(JobClock::time_point deadline, ReadingTask task) override;
  // Jobs queued and not yet taken by a worker.
  std::size_t waiting();

private:
  struct Task {
    JobClock::time_point deadline;
    ReadingTask read;
  };

  void work(ReaderSet &readers);
  void shut_down();
  void drop_late_jobs(); // with mutex_ held

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> waiting_;
  int idle_ = 0;
  int capacity_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

} // namespace ocr_service
