// Pictures made to be slow: a recognition stops when its time is up and its
// worker takes the next job; a job whose client stopped waiting while it was
// queued is never started.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/front/worker_pool.h"
#include "service/recognition/tesseract_engine.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/grey_bmp.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

// An engine that never finishes on its own, checking its time between
// steps as every engine does.
class EndlessEngine final : public Engine {
public:
  explicit EndlessEngine(std::atomic<int> &started) : started_(started) {}
  RecognitionOutcome recognize(const RecognitionJob &) override {
    ++started_;
    for (;;) {
      check_job_deadline();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

private:
  std::atomic<int> &started_;
};

RecognitionJob job_due_in(std::chrono::milliseconds time) {
  RecognitionJob job;
  job.deadline = JobClock::now() + time;
  return job;
}

TEST(TimeLimitTest, JobsEndAtTheirDeadlineAndLateOnesNeverStart) {
  std::atomic<int> started{0};
  WorkerPool pool(1, 4, [&] { return std::make_unique<EndlessEngine>(started); });
  auto outcome = pool.run(job_due_in(std::chrono::milliseconds(200)));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->error, ErrorCode::internal);
  EXPECT_EQ(started, 1);
  // Two clients of the same patience: the first holds the worker to the
  // end of it, so the second's job is not started at all.
  std::optional<RecognitionOutcome> first, second;
  std::thread running([&] { first = pool.run(job_due_in(std::chrono::milliseconds(400))); });
  while (started < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  second = pool.run(job_due_in(std::chrono::milliseconds(300)));
  running.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->error, ErrorCode::internal);
  EXPECT_EQ(second->error, ErrorCode::internal);
  EXPECT_EQ(started, 2);
}

// A grid of three-pixel dots, which the engine takes for thousands of
// characters.
GreyImage dot_grid(int side) {
  GreyImage image;
  image.width = image.height = side;
  image.pixels.assign(static_cast<std::size_t>(side) * side, 255);
  for (int y = 1; y + 3 < side; y += 6)
    for (int x = 1; x + 3 < side; x += 6)
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
          image.at(x + dx, y + dy) = 0;
  return image;
}

TEST(TimeLimitTest, TesseractStopsASlowPictureWithTheInternalError) {
  TestServer server(1, 4, [] { return std::make_unique<TesseractEngine>(""); });
  server.set_job_time_limit(std::chrono::seconds(2));
  Reply reply = server.recognize("accurate_basic", grey_bmp(dot_grid(1024)));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(without_log_id(reply.body), error_body(282000, "internal error"));
  // The worker is free for a normal picture right after.
  server.set_job_time_limit(std::chrono::seconds(120));
  Reply normal = server.recognize("accurate_basic", read_fixture("english_line.jpg"));
  EXPECT_NE(normal.body.find("\"words_result\""), std::string::npos) << normal.body;
}

} // namespace
} // namespace ocr_service::testing
