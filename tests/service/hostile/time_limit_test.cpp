// Pictures made to be slow: a recognition stops when its time is up and its
// worker takes the next job; a job whose client stopped waiting while it was
// queued is never started.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include <leptonica/allheaders.h>

#include "service/front/worker_pool.h"
#include "service/learned/learned_reader.h"
#include "service/picture/image_decode.h"
#include "service/recognition/left_behind.h"
#include "service/recognition/recognizer.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/grey_bmp.h"
#include "tests/service/support/hostile_pictures.h"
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

// An engine caught in a step it cannot leave: it heeds no deadline and ends
// only when the test lets it. Its later jobs end at once.
class StuckEngine final : public Engine {
public:
  StuckEngine(std::atomic<int> &started, std::atomic<bool> &released)
      : started_(started), released_(released) {}
  RecognitionOutcome recognize(const RecognitionJob &) override {
    if (++started_ == 1) {
      while (!released_)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {ErrorCode::none, {"read"}};
  }

private:
  std::atomic<int> &started_;
  std::atomic<bool> &released_;
};

TEST(TimeLimitTest, ClientsAreAnsweredAtTheirDeadlineWhileAnEngineIsStuck) {
  std::atomic<int> started{0};
  std::atomic<bool> released{false};
  WorkerPool pool(1, 1, [&] { return std::make_unique<StuckEngine>(started, released); });
  // However the test ends, the engine is let go before the pool waits for it.
  struct Release {
    std::atomic<bool> &released;
    ~Release() { released = true; }
  } release{released};
  // Each call is given a minute at most, so that a pool that never answers
  // fails the test instead of hanging it.
  auto answered_in_time = [&pool](RecognitionJob job) -> std::optional<RecognitionOutcome> {
    auto call = std::async(std::launch::async, [&pool, job] { return pool.run(job); });
    if (call.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Left to end once the engine is let go, rather than waited for here.
      (void)new std::future<std::optional<RecognitionOutcome>>(std::move(call));
      return RecognitionOutcome{ErrorCode::none, {"no answer in a minute"}};
    }
    return call.get();
  };
  // The stuck job's client, and two more that wait behind it one after the
  // other (the place the first of them held is free again once its time is
  // up, so the second is not told the queue is full).
  for (const char *client : {"stuck job", "waiting behind it", "waiting after that"}) {
    SCOPED_TRACE(client);
    auto outcome = answered_in_time(job_due_in(std::chrono::milliseconds(100)));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error, ErrorCode::internal);
    EXPECT_TRUE(outcome->lines.empty());
  }
  EXPECT_EQ(started, 1);
  released = true;
  auto after = answered_in_time(job_due_in(std::chrono::seconds(30)));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->error, ErrorCode::none);
  EXPECT_EQ(started, 2) << "the jobs whose time was up never started";
}

// A step no deadline can stop from outside (Tesseract's page layout
// analysis) runs on a thread the job leaves behind at its deadline; only one
// is left behind at a time, and it keeps what it reads with until it ends.
TEST(TimeLimitTest, WorkThatCannotBeStoppedIsLeftBehindAtTheDeadline) {
  struct RestoreDeadline {
    ~RestoreDeadline() { job_deadline = JobClock::time_point::max(); }
  } restore;
  job_deadline = JobClock::now() + std::chrono::seconds(60);
  JobClock::time_point seen{};
  EXPECT_TRUE(run_unless_left_behind([&seen] { seen = job_deadline; }, nullptr));
  EXPECT_EQ(seen, job_deadline) << "the work keeps its job's deadline";
  EXPECT_THROW(run_unless_left_behind([] { throw std::runtime_error("failed"); }, nullptr),
               std::runtime_error);

  std::atomic<bool> released{false};
  auto models = std::make_shared<int>(0);
  std::weak_ptr<int> models_alive = models;
  job_deadline = JobClock::now() + std::chrono::milliseconds(100);
  auto stuck = [&released] {
    while (!released)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  };
  EXPECT_THROW(run_unless_left_behind(stuck, std::move(models)), RecognitionTimedOut);
  EXPECT_TRUE(work_left_behind());
  EXPECT_FALSE(models_alive.expired()) << "the work still reads with them";
  bool ran = false;
  job_deadline = JobClock::now() + std::chrono::seconds(60);
  EXPECT_FALSE(run_unless_left_behind([&ran] { ran = true; }, nullptr));
  EXPECT_FALSE(ran) << "a second work is not left behind beside the first";

  released = true;
  for (int waited = 0; work_left_behind() && waited < 60000; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(work_left_behind());
  EXPECT_TRUE(models_alive.expired()) << "given back once the work ended";
  EXPECT_TRUE(run_unless_left_behind([&ran] { ran = true; }, nullptr));
  EXPECT_TRUE(ran);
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
  TestServer server(1, 4, [] { return std::make_unique<Recognizer>(""); });
  server.set_job_time_limit(std::chrono::seconds(2));
  Reply reply = server.recognize("accurate_basic", grey_bmp(dot_grid(1024)));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(without_log_id(reply.body), error_body(282000, "internal error"));
  // The worker is free for a normal picture right after.
  server.set_job_time_limit(std::chrono::seconds(120));
  Reply normal = server.recognize("accurate_basic", read_fixture("english_line.jpg"));
  EXPECT_NE(normal.body.find("\"words_result\""), std::string::npos) << normal.body;
}

// Lines of word-like bars, which the learned engine finds and reads one by
// one.
GreyImage bar_lines(int width, int height) {
  GreyImage image;
  image.width = width, image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, 255);
  unsigned seed = 1;
  for (int top = 31; top + 32 < height; top += 32) {
    for (int x = 40;;) {
      seed = seed * 1103515245 + 12345;
      int bar = 6 + static_cast<int>(seed >> 16) % 30, gap = 4 + static_cast<int>(seed >> 8) % 5;
      if (x + bar > width - 40)
        break;
      for (int y = top; y < top + 18; ++y)
        std::fill_n(&image.at(x, y), bar, std::uint8_t{0});
      x += bar + gap;
    }
  }
  return image;
}

TEST(TimeLimitTest, LearnedReadingStopsWithTheInternalError) {
  ASSERT_EQ(learned_engine_problem(LUMISCRIBE_LEARNED_DIR), "")
      << "the learned engine is missing; run scripts/setup";
  TestServer server(1, 4, [] { return std::make_unique<Recognizer>("", LUMISCRIBE_LEARNED_DIR); });
  server.set_job_time_limit(std::chrono::seconds(1));
  // About 60 lines of bars, read well past the limit on any machine.
  Reply reply = server.recognize("accurate_basic", grey_bmp(bar_lines(1900, 1900)));
  EXPECT_EQ(without_log_id(reply.body), error_body(282000, "internal error"));
  server.set_job_time_limit(std::chrono::seconds(120));
  Reply normal = server.recognize("accurate_basic", read_fixture("english_line.jpg"));
  EXPECT_NE(normal.body.find("\"words_result\""), std::string::npos) << normal.body;
}

// A grey picture as PNG file bytes: the large pictures below are too large
// for a request as BMP.
std::vector<std::uint8_t> grey_png(const GreyImage &image) {
  Pix *pix = pixCreate(image.width, image.height, 8);
  for (int y = 0; y < image.height; ++y) {
    l_uint32 *line = pixGetData(pix) + static_cast<std::size_t>(y) * pixGetWpl(pix);
    for (int x = 0; x < image.width; ++x)
      SET_DATA_BYTE(line, x, image.at(x, y));
  }
  l_uint8 *data = nullptr;
  std::size_t size = 0;
  pixWriteMem(&data, &size, pix, IFF_PNG);
  pixDestroy(&pix);
  std::vector<std::uint8_t> bytes(data, data + size);
  lept_free(data);
  return bytes;
}

// Every step of a job stops within a second of its deadline, decoding and
// the learned engine's models included, so the worker is soon free: a
// normal picture sent while a hostile one is still read, with a second of
// the hostile one's time left, is read in its own time.
TEST(TimeLimitTest, AWorkerIsFreeSoonAfterAHostilePictureIsStopped) {
  ASSERT_EQ(learned_engine_problem(LUMISCRIBE_LEARNED_DIR), "")
      << "the learned engine is missing; run scripts/setup";
  struct Case {
    const char *name;
    std::vector<std::uint8_t> picture;
    std::string answer;
  } cases[] = {
      // Minutes of decoding; refused before any.
      {"progressive JPEG of 200 000 empty scans", empty_scans_jpeg(2048, 2048, 200000),
       error_body(216201, "image format error")},
      // Thousands of text boxes, each model run long on a tile this size.
      {"4096x4096 PNG of bar rows", grey_png(bar_lines(4096, 4096)),
       error_body(282000, "internal error")},
  };
  constexpr auto kLimit = std::chrono::seconds(8);
  TestServer server(1, 4, [] { return std::make_unique<Recognizer>("", LUMISCRIBE_LEARNED_DIR); });
  server.set_job_time_limit(kLimit);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto start = JobClock::now();
    auto hostile = std::async(std::launch::async,
                              [&] { return server.recognize("accurate_basic", c.picture); });
    std::this_thread::sleep_until(start + kLimit - std::chrono::seconds(1));
    Reply normal = server.recognize("accurate_basic", read_fixture("english_line.jpg"));
    EXPECT_NE(normal.body.find("\"words_result\""), std::string::npos) << normal.body;
    EXPECT_EQ(without_log_id(hostile.get().body), c.answer);
  }
}

// The Linux server decodes JPEG itself, checking the job's time as the
// decoder passes over the picture.
TEST(TimeLimitTest, AJpegDecodeStopsWhenTheJobsTimeIsUp) {
  std::vector<std::uint8_t> jpeg = read_fixture("english_line.jpg");
  job_deadline = JobClock::now();
  EXPECT_FALSE(decode_image(jpeg, ImageFormat::jpeg));
  job_deadline = JobClock::time_point::max();
  EXPECT_TRUE(decode_image(jpeg, ImageFormat::jpeg));
}

} // namespace
} // namespace ocr_service::testing
