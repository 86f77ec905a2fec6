// The threads that run request handlers, fed by a queue of bounded length: when it is full, try_submit
// refuses at once, so that the HTTP layer can answer 503 instead of letting waiting work pile up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zk::service {

class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t queue_limit);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job unless queue_limit jobs are already waiting or the pool is shutting down.
  bool try_submit(std::function<void()> job);
  // Refuses new jobs, runs the ones queued, and joins the threads.
  void shutdown();

 private:
  void run();
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t queue_limit_;
  bool stopping_ = false;
};

}  // namespace zk::service
