// What a recognition worker reads with: one reader of each kind the server
// registers (readers/registered_readers.*), made when the worker starts and
// used by that worker's thread alone. A request asks for the reader it needs
// by its type, so a new kind of reading is a reader of its own and one
// registration, and the workers, their queue and their deadlines serve it as
// they serve the text engine.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "service/recognition/job_deadline.h"

namespace ocr_service {

// A reader of one kind of thing in a picture; it need not be thread-safe.
class Reader {
public:
  virtual ~Reader() = default;
};

class ReaderSet {
public:
  void add(std::unique_ptr<Reader> reader) { readers_.push_back(std::move(reader)); }

  // The reader of the kind asked for; a worker without one cannot do the
  // job, which its client learns as the internal error.
  template <class Kind> Kind &get() const {
    for (const auto &reader : readers_) {
      if (auto *kind = dynamic_cast<Kind *>(reader.get()))
        return *kind;
    }
    throw std::runtime_error("no reader of this kind was registered");
  }

private:
  std::vector<std::unique_ptr<Reader>> readers_;
};

// Makes one worker's readers; throws when one of them cannot be made.
using ReaderSetMaker = std::function<ReaderSet()>;

// What a worker does for one request, on its own thread, with its readers.
using ReadingTask = std::function<void(ReaderSet &)>;

class ReadingRunner {
public:
  virtual ~ReadingRunner() = default;
  // Queues the task for the next free worker; false when there is no room.
  // A task whose deadline passes before a worker takes it never runs and is
  // destroyed; one that runs has the deadline as the thread's job_deadline.
  virtual bool queue(JobClock::time_point deadline, ReadingTask task) = 0;
};

// How long past its deadline a job may take to stop by itself before its
// client is answered without it.
inline constexpr std::chrono::milliseconds kLateAnswerGrace{1000};

// Runs `read` on a worker and waits for what it gives. Nothing when there is
// no room to queue it; `failed` when it throws, never starts, or is still
// running past its deadline: a reader stops at its deadline between its
// steps but not inside one it cannot leave, and the client is answered when
// its time is up all the same, while the worker takes the next job once it
// is free.
template <class Outcome>
std::optional<Outcome> read_on_worker(ReadingRunner &runner, JobClock::time_point deadline,
                                      std::function<Outcome(ReaderSet &)> read, Outcome failed) {
  auto done = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> outcome = done->get_future();
  bool queued = runner.queue(deadline, [done, read = std::move(read), failed](ReaderSet &readers) {
    Outcome result = failed;
    try {
      result = read(readers);
    } catch (const std::exception &) {
    }
    done->set_value(std::move(result));
  });
  if (!queued)
    return std::nullopt;
  if (deadline != JobClock::time_point::max() &&
      outcome.wait_until(deadline + kLateAnswerGrace) == std::future_status::timeout)
    return failed;
  try {
    return outcome.get();
  } catch (const std::future_error &) { // dropped unstarted: its time was up
    return failed;
  }
}

} // namespace ocr_service
