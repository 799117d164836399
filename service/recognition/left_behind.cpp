#include "service/recognition/left_behind.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "service/recognition/job_deadline.h"

namespace ocr_service {
namespace {

std::atomic<int> works_left_behind{0};

struct Handover {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool left = false; // the job stopped waiting
  std::exception_ptr error;
};

void run_and_hand_over(const std::shared_ptr<Handover> &handover, std::function<void()> work,
                       std::shared_ptr<void> keep) {
  try {
    work();
  } catch (...) {
    handover->error = std::current_exception();
  }
  bool left;
  {
    std::lock_guard<std::mutex> lock(handover->mutex);
    handover->done = true;
    left = handover->left;
  }
  handover->ended.notify_one();
  if (left) {
    // What the work read with goes back (its models to the pool) before the
    // next such work may start.
    work = nullptr;
    keep.reset();
    --works_left_behind;
  }
}

} // namespace

bool run_unless_left_behind(std::function<void()> work, std::shared_ptr<void> keep) {
  if (works_left_behind.load() > 0)
    return false;
  auto handover = std::make_shared<Handover>();
  JobClock::time_point deadline = job_deadline;
  std::thread([handover, deadline, work = std::move(work), keep = std::move(keep)]() mutable {
    job_deadline = deadline;
    run_and_hand_over(handover, std::move(work), std::move(keep));
  }).detach();
  std::unique_lock<std::mutex> lock(handover->mutex);
  auto done = [&] { return handover->done; };
  if (deadline == JobClock::time_point::max()) {
    handover->ended.wait(lock, done);
  } else if (!handover->ended.wait_until(lock, deadline, done)) {
    handover->left = true;
    ++works_left_behind;
    throw RecognitionTimedOut();
  }
  if (handover->error)
    std::rethrow_exception(handover->error);
  return true;
}

bool work_left_behind() {
  return works_left_behind.load() > 0;
}

std::shared_ptr<void> &job_models_kept() {
  thread_local std::shared_ptr<void> kept;
  return kept;
}

} // namespace ocr_service
