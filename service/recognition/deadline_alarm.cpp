#include "service/recognition/deadline_alarm.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace ocr_service {
namespace {

// One thread rings every alarm of the process, the earliest first. It is
// started by the first alarm and lives as long as the process: the alarms
// are set by worker threads that may outlive any object that owned it.
class AlarmClock {
public:
  static AlarmClock &instance() {
    static AlarmClock *clock = new AlarmClock;
    return *clock;
  }

  unsigned long long set(JobClock::time_point deadline, std::function<void()> ring) {
    std::lock_guard lock(mutex_);
    unsigned long long id = ++last_id_;
    alarms_.emplace(std::make_pair(deadline, id), std::move(ring));
    changed_.notify_one();
    return id;
  }

  // Rings happen under the lock, so once the alarm is gone it cannot be
  // ringing.
  void cancel(unsigned long long id) {
    std::lock_guard lock(mutex_);
    for (auto alarm = alarms_.begin(); alarm != alarms_.end(); ++alarm) {
      if (alarm->first.second == id) {
        alarms_.erase(alarm);
        return;
      }
    }
  }

private:
  AlarmClock() {
    std::thread([this] { ring_when_due(); }).detach();
  }

  void ring_when_due() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (alarms_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto first = alarms_.begin();
      // A copy: the alarm may be cancelled while this waits.
      JobClock::time_point due = first->first.first;
      if (JobClock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      std::function<void()> ring = std::move(first->second);
      alarms_.erase(first);
      ring();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // By deadline, then by the order they were set.
  std::map<std::pair<JobClock::time_point, unsigned long long>, std::function<void()>> alarms_;
  unsigned long long last_id_ = 0;
};

} // namespace

DeadlineAlarm::DeadlineAlarm(JobClock::time_point deadline, std::function<void()> ring) {
  if (deadline != JobClock::time_point::max())
    id_ = AlarmClock::instance().set(deadline, std::move(ring));
}

DeadlineAlarm::~DeadlineAlarm() {
  if (id_ != 0)
    AlarmClock::instance().cancel(id_);
}

} // namespace ocr_service
