// The worker pool's bounds and what it does with an engine that fails.
#include <gtest/gtest.h>

#include "service/front/worker_pool.h"
#include "tests/service/support/fake_engines.h"

namespace ocr_service {
namespace {

// Two workers and one queue slot. Two runs block in the engine, a third waits, and a fourth finds
// no room and gets an empty result at once.
TEST(WorkerPoolTest, RefusesWhenWorkersAndQueueAreFull) {
  testing::Gate gate;
  WorkerPool pool(2, 1, [&] { return std::make_unique<testing::GateEngine>(gate); });
  std::vector<std::thread> accepted;
  for (int i = 0; i < 2; ++i)
    accepted.emplace_back([&] { EXPECT_TRUE(pool.run({}).has_value()); });
  // Both workers are now held inside the engine.
  gate.wait_for_waiters(2); // both workers busy
  accepted.emplace_back([&] { EXPECT_TRUE(pool.run({}).has_value()); });
  // Polls until the third run is queued, so the pool is full.
  while (pool.waiting() < 1)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(pool.run({}).has_value());
  gate.open();
  for (std::thread &thread : accepted)
    thread.join();
  // Once the gate opens and every run has returned, a new run is accepted again.
  EXPECT_TRUE(pool.run({}).has_value()) << "room again once the work is done";
}

TEST(WorkerPoolTest, EngineFailures) {
  WorkerPool throwing(1, 1, [] { return std::make_unique<testing::ThrowingEngine>(); });
  // An engine that throws during a run gives a result with ErrorCode::internal, not an exception.
  EXPECT_EQ(throwing.run({})->error, ErrorCode::internal);
  // A factory that returns a null engine, or one that throws, makes the pool's constructor throw
  // std::runtime_error.
  EXPECT_THROW(WorkerPool(2, 1, [] { return std::unique_ptr<Engine>(); }), std::runtime_error);
  EXPECT_THROW(
      WorkerPool(1, 1, []() -> std::unique_ptr<Engine> { throw std::runtime_error("no model"); }),
      std::runtime_error);
}

} // namespace
} // namespace ocr_service
