/*
 * Turns result cells into the type a reader asks for, keeps one connection per thread and
 * database, and runs callers' functions inside read or write transactions. When the backend
 * serialises writes, write_tx queues a job and blocks on its future while a single writer thread
 * commits waiting jobs together; otherwise the transaction runs on the caller's own connection.
 * Both paths roll back and run the functions again on retryable errors, so a function passed to
 * write_tx may run several times.
 */
#include "service/storage/database.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <thread>
#include <unordered_map>

namespace zk::db {

bool Row::is_null(size_t i) const { return std::holds_alternative<std::monostate>(cells_.at(i)); }

std::string Row::text(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto s = std::get_if<std::string>(&c)) return *s;
  if (auto n = std::get_if<std::int64_t>(&c)) return std::to_string(*n);
  if (auto d = std::get_if<double>(&c)) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
    // to_chars gives the shortest text that reads back as the same double, so 0.1 becomes "0.1";
    // 32 bytes hold any such text.
    return std::string(buf, p);
  }
  return "";
}

std::int64_t Row::i64(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto n = std::get_if<std::int64_t>(&c)) return *n;
  if (auto d = std::get_if<double>(&c)) return static_cast<std::int64_t>(*d);
  if (auto s = std::get_if<std::string>(&c)) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
    // Accepts only text that is an integer to its end: "42" returns here, while "1.5" stops at the
    // point and falls through to strtod, which yields 1 after the cast.
    if (ec == std::errc() && p == s->data() + s->size()) return v;
    return static_cast<std::int64_t>(std::strtod(s->c_str(), nullptr));
  }
  return 0;
}

double Row::f64(size_t i) const {
  const auto& c = cells_.at(i);
  if (auto d = std::get_if<double>(&c)) return *d;
  if (auto n = std::get_if<std::int64_t>(&c)) return static_cast<double>(*n);
  if (auto s = std::get_if<std::string>(&c)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::optional<std::string> Row::opt_text(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

std::optional<double> Row::opt_f64(size_t i) const {
  if (is_null(i)) return std::nullopt;
  return f64(i);
}

// Ids are never reused, so a database created at a destroyed one's address cannot pick up its
// leftover entry in a thread's connection map.
std::uint64_t Database::next_id() {
  static std::atomic<std::uint64_t> counter{1};
  return counter++;
}

Connection& Database::conn() {
  // One connection per thread and database; HTTP workers live as long as the server.
  thread_local std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
  auto& slot = connections[id_];
  // If connect() throws, the slot stays empty and the next call on this thread tries again.
  if (!slot) slot = connect();
  return *slot;
}

namespace {
// Set only on the writer thread; it lets write_tx recognise a nested call, which would otherwise
// queue a job and wait for itself forever.
thread_local bool tl_on_writer = false;

bool fails_on_space(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const DbError& e) {
    return e.kind() == DbError::Kind::storage_full;
  } catch (...) {
    return false;
  }
}

void rollback_quietly(Connection& c) {
  try {
    c.rollback();
  } catch (...) {
  }
}
}  // namespace

struct Database::Writer {
  // Lives on the stack of the caller blocked in write_tx, so the queue holds plain pointers and fn
  // is not copied.
  struct Job {
    const std::function<void(Connection&)>* fn;
    std::promise<void> done;
  };
  static constexpr size_t kMaxBatch = 128;

  explicit Writer(Database& db) : thread([this, &db] { run(db); }) {}
  ~Writer() {
    {
      std::lock_guard<std::mutex> g(m);
      stopping = true;
    }
    cv.notify_all();
    thread.join();
  }

  void submit(Job& job) {
    {
      std::lock_guard<std::mutex> g(m);
      queue.push_back(&job);
    }
    cv.notify_one();
  }

  void run(Database& db) {
    tl_on_writer = true;
    while (true) {
      std::vector<Job*> batch;
      {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [this] { return stopping || !queue.empty(); });
        // Stopping alone does not end the loop: jobs already queued are still run, and their
        // callers answered.
        if (queue.empty() && stopping) return;
        while (!queue.empty() && batch.size() < kMaxBatch) {
          batch.push_back(queue.front());
          queue.pop_front();
        }
      }
      run_batch(db, batch);
    }
  }

  // One transaction for the batch; each job in a savepoint so that a failing job undoes only its own changes.
  static void run_batch(Database& db, std::vector<Job*>& batch) {
    std::vector<std::exception_ptr> errors(batch.size());
    std::exception_ptr batch_error;
    for (int attempt = 0;; ++attempt) {
      Connection& c = db.conn();
      try {
        c.begin_write();
        for (size_t i = 0; i < batch.size(); ++i) {
          // A retry runs every job of the batch again, so an error from the previous attempt must
          // not survive.
          errors[i] = nullptr;
          c.execute("SAVEPOINT job");
          try {
            (*batch[i]->fn)(c);
            c.execute("RELEASE job");
          } catch (...) {
            errors[i] = std::current_exception();
            try {
              c.execute("ROLLBACK TO job");
              // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it
              // before the next job opens its own.
              c.execute("RELEASE job");
            } catch (...) {
              // The failure took the whole transaction with it (a full disk does): it is the batch's failure.
              std::rethrow_exception(errors[i]);
            }
          }
        }
        c.commit();
        batch_error = nullptr;
        break;
      } catch (const DbError& e) {
        rollback_quietly(c);
        batch_error = std::current_exception();
        // Another process may hold the file's write lock for a moment.
        if (e.kind() != DbError::Kind::retryable || attempt >= 20) break;
        // Twenty waits growing from 5 to 100 ms, about one second in all, before the error goes to
        // the callers.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt * 5));
      } catch (...) {
        rollback_quietly(c);
        batch_error = std::current_exception();
        break;
      }
    }
    // Recorded before any promise is fulfilled, so a caller that wakes up already sees the new
    // state.
    db.note_write_outcome(fails_on_space(batch_error) ||
                          std::any_of(errors.begin(), errors.end(), [](auto& e) { return fails_on_space(e); }));
    for (size_t i = 0; i < batch.size(); ++i) {
      // Nothing was committed in this case, so even jobs that succeeded in their own savepoint
      // receive the error.
      if (batch_error)
        batch[i]->done.set_exception(batch_error);
      else if (errors[i])
        batch[i]->done.set_exception(errors[i]);
      else
        batch[i]->done.set_value();
    }
  }

  std::mutex m;
  std::condition_variable cv;
  std::deque<Job*> queue;
  bool stopping = false;
  // Declared last so that the mutex, condition variable and queue exist before the thread starts
  // using them.
  std::thread thread;
};

Database::Database() = default;
Database::~Database() = default;

// Joins the writer thread, which may still call the virtual connect(), so the derived object must
// be intact. No serial write may follow, as call_once will not build another writer.
void Database::stop_writer() { writer_.reset(); }

Database::Writer& Database::writer() {
  std::call_once(writer_once_, [this] { writer_ = std::make_unique<Writer>(*this); });
  return *writer_;
}

void write_tx(Database& db, const std::function<void(Connection&)>& fn, bool retry_unique) {
  if (db.serial_writes()) {
    if (tl_on_writer) return fn(db.conn());  // already inside the writer's transaction
    Database::Writer::Job job{&fn, {}};
    auto done = job.done.get_future();
    db.writer().submit(job);
    // Rethrows here, on the caller's thread, whatever exception the writer stored for this job.
    done.get();
    return;
  }
  auto& c = db.conn();
  for (int attempt = 0;; ++attempt) {
    // Outside the try: a failure to begin goes straight to the caller, without rollback or retry.
    c.begin_write();
    try {
      fn(c);
      c.commit();
      if (db.writes_failing_on_space()) db.note_write_outcome(false);
      return;
    } catch (const DbError& e) {
      rollback_quietly(c);
      if (e.kind() == DbError::Kind::storage_full) db.note_write_outcome(true);
      bool retry =
          e.kind() == DbError::Kind::retryable || (retry_unique && e.kind() == DbError::Kind::unique_violation);
      // Only the listed kinds are retried, at most 20 times with waits of 1, 3, 5 up to 39 ms, 400
      // ms in total.
      if (!retry || attempt >= 20) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt * 2));
    } catch (...) {
      rollback_quietly(c);
      throw;
    }
  }
}

void read_tx(Database& db, const std::function<void(Connection&)>& fn) {
  auto& c = db.conn();
  c.begin_read();
  try {
    fn(c);
    c.commit();
  } catch (...) {
    // A failing rollback is swallowed so that the caller gets the original error.
    try {
      c.rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace zk::db
