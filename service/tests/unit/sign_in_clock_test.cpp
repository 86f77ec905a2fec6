// The sign-in throttle under a wall clock that is stepped back: no lockout outlasts one window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "service/auth/passwords.h"
#include "service/auth/sessions.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/storage/schema.h"

namespace zk::service {
namespace {

namespace fs = std::filesystem;

std::atomic<std::int64_t> stepped_now{0};
std::int64_t stepped_clock() { return stepped_now.load(); }

struct SteppedClock {
  SteppedClock() { set_clock_for_tests(&stepped_clock); }
  ~SteppedClock() { set_clock_for_tests(nullptr); }
  void set(std::int64_t ms) { stepped_now = ms; }
};

class SignInClock : public ::testing::Test {
 protected:
  void SetUp() override {
    init_crypto();
    fs::create_directories(dir_);
    db_ = db::Database::open("sqlite:" + (dir_ / "zaykora.db").string());
    db::migrate(*db_);
    db_->conn().execute(
        "INSERT INTO users (id, restaurant_id, name, email, email_key, role, password_hash, created_at, updated_at) "
        "VALUES ('u1', NULL, 'Asha', 'asha@example.test', $1, 'SUPER_ADMIN', $2, 0, 0)",
        {db::v(normalize_email("asha@example.test")), db::v(hash_password(kRight))});
  }
  void TearDown() override {
    db_.reset();
    fs::remove_all(dir_);
  }

  // The status a sign-in gets: 200, or the ApiError's status.
  int sign_in(const std::string& password) {
    AppContext app{Settings{}, *db_};
    try {
      sessions::login(app, "asha@example.test", password, "198.51.100.7");
      return 200;
    } catch (const ApiError& e) {
      return e.status();
    }
  }

  static constexpr const char* kRight = "right-password-1";
  fs::path dir_ = fs::temp_directory_path() / ("zk-signin-clock-" + std::to_string(::getpid()));
  std::unique_ptr<db::Database> db_;
};

TEST_F(SignInClock, ALockoutStartedWhileTheClockWasAheadEndsWithinOneWindowOfTheStepBack) {
  SteppedClock clock;
  const std::int64_t true_time = 1'760'000'000'000;
  const std::int64_t ahead = true_time + kMsPerHour;
  const std::int64_t minute = 60'000;

  clock.set(ahead);
  for (int i = 0; i < sessions::kMaxFailuresPerAccount; ++i) ASSERT_EQ(sign_in("wrong-password"), 401) << i;
  EXPECT_EQ(sign_in(kRight), 429) << "the account is locked while the clock is ahead";

  // The clock is put right, an hour back. Whatever the window's recorded start, the lockout is over one
  // window later at the latest (it used to last until the hour had passed as well).
  for (std::int64_t at : {true_time + 15 * minute + 1000, true_time + 20 * minute}) {
    clock.set(at);
    EXPECT_EQ(sign_in(kRight), 200) << "at " << (at - true_time) / minute << " min after the step back";
  }
}

}  // namespace
}  // namespace zk::service
