#include "service/auth/passwords.h"

#include <sodium.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zk::service {
namespace {

// Argon2id takes 64 MiB and tens of milliseconds of one core per hash. The hashing threads live for the whole
// process (they are never joined: the process ends with them).
// One hashing thread per two cores: a hash takes a core for a tenth of a second and sweeps 64 MiB through the
// caches, so more of them at once would take order taking's processor rather than time it leaves spare.
int hash_threads() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2); }

// Waiting hashes are kept per client (its sign-in group) and taken in turn, one client after another, so a
// client waits behind at most one hash of each other client. When the queue is full, a newcomer whose client
// holds fewer waiting hashes than the busiest client takes the place of that client's newest one (which fails
// with HashingBusy): a flood from one client fills only what nobody else asks for.
class HashQueue {
 public:
  HashQueue() {
    for (int i = 0; i < hash_threads(); ++i) std::thread([this] { run(); }).detach();
  }
  bool has_room(const std::string& client) {
    std::lock_guard<std::mutex> g(m_);
    return waiting_ < kHashQueue || busiest_other(client) != nullptr;
  }
  template <class T>
  T run_job(const std::string& client, std::function<T()> fn) {
    // The job either runs and gives its result, or is pushed out of the queue and gives HashingBusy.
    auto promise = std::make_shared<std::promise<T>>();
    auto result = promise->get_future();
    Job job{[promise, fn = std::move(fn)] {
              try {
                promise->set_value(fn());
              } catch (...) {
                promise->set_exception(std::current_exception());
              }
            },
            [promise] { promise->set_exception(std::make_exception_ptr(HashingBusy())); }};
    {
      std::lock_guard<std::mutex> g(m_);
      if (waiting_ >= kHashQueue) {
        auto* busiest = busiest_other(client);
        if (!busiest) throw HashingBusy();
        busiest->back().refuse();
        busiest->pop_back();
        --waiting_;
      }
      auto& mine = by_client_[client];
      if (mine.empty()) turn_.push_back(client);
      mine.push_back(std::move(job));
      ++waiting_;
    }
    cv_.notify_one();
    return result.get();
  }

 private:
  struct Job {
    std::function<void()> run;
    std::function<void()> refuse;
  };
  // The client other than `client` holding the most waiting jobs, when it holds more than `client` does.
  std::deque<Job>* busiest_other(const std::string& client) {
    auto it = by_client_.find(client);
    const size_t mine = it == by_client_.end() ? 0 : it->second.size();
    std::deque<Job>* busiest = nullptr;
    for (auto& [key, jobs] : by_client_)
      if (key != client && jobs.size() > mine + 1 && (!busiest || jobs.size() > busiest->size())) busiest = &jobs;
    return busiest;
  }
  void run() {
    // Niceness 19: hashes take what the processor has to spare, so a flood of sign-ins cannot slow order taking.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return waiting_ > 0; });
        const std::string client = turn_.front();
        turn_.pop_front();
        auto& jobs = by_client_[client];
        job = std::move(jobs.front());
        jobs.pop_front();
        --waiting_;
        if (jobs.empty())
          by_client_.erase(client);
        else
          turn_.push_back(client);
      }
      job.run();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, std::deque<Job>> by_client_;
  // Clients with waiting jobs, in the order they are served (a push-out never empties a client's jobs).
  std::deque<std::string> turn_;
  int waiting_ = 0;
};

HashQueue& hash_queue() {
  static auto* q = new HashQueue;
  return *q;
}

std::string& decoy_hash() {
  static std::string h;
  return h;
}

}  // namespace

void init_crypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  if (decoy_hash().empty()) decoy_hash() = hash_password(random_password(24));
}

bool hashing_has_room(const std::string& client) { return hash_queue().has_room(client); }

std::string hash_password(const std::string& password) {
  return hash_queue().run_job<std::string>("", [&password] {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
      throw std::runtime_error("password hashing ran out of memory");
    return std::string(out);
  });
}

bool verify_password(const std::string& password, const std::string& stored_hash, const std::string& client) {
  return hash_queue().run_job<bool>(
      client, [&] { return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0; });
}

void verify_password_decoy(const std::string& password, const std::string& client) {
  (void)verify_password(password, decoy_hash(), client);
}

std::string new_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string token_hash(const std::string& token) {
  unsigned char digest[32];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                     0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string random_password(size_t length) {
  static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string s;
  for (size_t i = 0; i < length; ++i) s += alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
  return s;
}

}  // namespace zk::service
