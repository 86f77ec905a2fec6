/*
 * Workers take jobs from one queue in order of arrival; the mutex guards the queue and the stop
 * flag.
 */
#include "service/http/worker_pool.h"

namespace zk::service {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queue_limit) : queue_limit_(queue_limit) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::try_submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> g(m_);
    // Running jobs are not counted, only waiting ones.
    if (stopping_ || queue_.size() >= queue_limit_) return false;
    queue_.push_back(std::move(job));
  }
  cv_.notify_one();
  return true;
}

void WorkerPool::shutdown() {
  {
    std::lock_guard<std::mutex> g(m_);
    if (stopping_ && threads_.empty()) return;
    // Set under the lock, or a worker about to wait could miss the wake-up and block join().
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked so other workers can proceed. An exception leaving the job would end the
    // process.
    job();
  }
}

}  // namespace zk::service
