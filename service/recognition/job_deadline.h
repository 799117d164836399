// The time by which the recognition the calling thread runs must end. The
// worker sets it around each job; an engine checks it between its steps, and
// from inside a step where the engine offers a hook for it, so that a picture
// made to be slow frees its worker when its time is up.
#pragma once

#include <chrono>
#include <stdexcept>

namespace ocr_service {

using JobClock = std::chrono::steady_clock;

// Thrown by an engine that stops because its job's time is up; the worker
// answers the protocol's internal error.
class RecognitionTimedOut : public std::runtime_error {
public:
  RecognitionTimedOut() : std::runtime_error("the recognition ran out of time") {}
};

inline thread_local JobClock::time_point job_deadline = JobClock::time_point::max();

inline bool job_deadline_passed() {
  return job_deadline != JobClock::time_point::max() && JobClock::now() >= job_deadline;
}

inline void check_job_deadline() {
  if (job_deadline_passed())
    throw RecognitionTimedOut();
}

} // namespace ocr_service
