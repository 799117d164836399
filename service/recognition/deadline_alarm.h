// A call made at a job's deadline from a thread of the alarm's own, for a
// step that cannot look at the clock itself: a model run inside the learned
// engine's runtime is stopped only by a flag set from outside it.
#pragma once

#include <functional>

#include "service/recognition/job_deadline.h"

namespace ocr_service {

class DeadlineAlarm {
public:
  // `ring` is called once when `deadline` passes, unless the alarm is
  // destroyed first; it runs on the alarm's thread and must be quick. No
  // alarm is set for a job without a deadline.
  DeadlineAlarm(JobClock::time_point deadline, std::function<void()> ring);
  // Once this returns, `ring` is not running and never will.
  ~DeadlineAlarm();
  DeadlineAlarm(const DeadlineAlarm &) = delete;
  DeadlineAlarm &operator=(const DeadlineAlarm &) = delete;

private:
  unsigned long long id_ = 0; // 0: none set
};

} // namespace ocr_service
