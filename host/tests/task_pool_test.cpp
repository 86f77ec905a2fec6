// The background worker pool.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "host/task_pool.h"

namespace zk {
namespace {

TEST(TaskPool, RunsEveryQueuedTaskOffTheCallingThreadBeforeItIsDestroyed) {
  std::atomic<int> done{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  {
    // The inner scope matters: the pool's destructor returns once the queued tasks have run, so
    // the checks below it can read the results without a lock.
    TaskPool pool(2);
    for (int i = 0; i < 50; ++i) {
      pool.submit([&] {
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        ++done;
      });
    }
  }
  EXPECT_EQ(done, 50);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  // One worker may happen to take all the tasks, so two is an upper limit.
  EXPECT_LE(threads.size(), 2u);
}

TEST(TaskPool, ATaskThatThrowsDoesNotStopTheWorker) {
  std::atomic<int> done{0};
  {
    // With a single worker, the second task can run only if that worker outlived the exception.
    TaskPool pool(1);
    pool.submit([] { throw std::runtime_error("boom"); });
    pool.submit([&] { ++done; });
  }
  EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace zk
