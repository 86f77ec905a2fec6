// `zaykora-cloud backup` taken while orders pour in holds every order acknowledged before it began, and
// `zaykora-cloud restore` brings it back as a database a new service runs on.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "service/storage/sqlite_backup.h"
#include "service/tests/http/harness.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Runs the backup and restore commands as child processes and judges them by exit code, printed
// text and the files they leave. run_cloud fills a CommandResult, whose exit_code stays -1 if no
// pipe could be opened or the command did not exit normally; scratch_dir gives each test a
// directory for its files. The first two tests start a service on the source database, and the
// second stops it before restoring over that database. Exit code 1 is expected when the work
// itself is refused, 2 when the options or the kind of database don't fit.
struct CommandResult {
  int exit_code = -1;
  std::string output;
};

// The line goes through a shell, so each argument is put in single quotes to keep blanks and
// special characters intact. An argument must therefore not contain a single quote itself.
CommandResult run_cloud(const std::vector<std::string>& args) {
  std::string line = std::string("'") + ZK_CLOUD_BIN + "'";
  for (const auto& a : args) line += " '" + a + "'";
  // popen passes on standard output alone; without this, messages on standard error would be
  // missing from output.
  line += " 2>&1";
  CommandResult out;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.output.append(buf, n);
  // pclose waits for the child and returns a wait status, not the exit code. A command ended by a
  // signal has no exit code and is reported as -1.
  int status = pclose(pipe);
  out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// The process id keeps parallel runs apart, and the name keeps the tests of one run apart.
// Whatever an earlier process with the same id left is cleared first; removing a path that isn't
// there is no error.
fs::path scratch_dir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("zk-backup-test-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Backup, TakenDuringABurstRestoresEveryAcknowledgedOrder) {
  if (using_postgres()) GTEST_SKIP() << "PostgreSQL is backed up with pg_dump";
  auto dir = scratch_dir("burst");
  ServiceProcess service(ServiceProcess::Options{});
  auto super = sign_in(service.port(), kSuperEmail, kSuperPassword);
  auto v = make_venue(super, "Backup Bistro");
  constexpr int kWorkers = 4;
  std::vector<std::string> tables;
  for (int i = 0; i < kWorkers; ++i)
    tables.push_back(v.admin.post("/tables", {{"number", "B" + std::to_string(i)}, {"restaurantId", v.id}}).body["id"]);

  // Guards acknowledged, which the workers append to while the main thread counts and copies it.
  std::mutex m;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  // Each worker orders on its own table. It captures w by value because the loop changes that
  // variable while the threads run.
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // The fixed number of rounds bounds the burst even if stop is never set.
      for (int round = 0; round < 2000 && !stop; ++round) {
        json body{{"restaurantId", v.id},
                  {"tableId", tables[static_cast<size_t>(w)]},
                  {"items", {{{"menuItemId", v.item_ids[1]}, {"quantity", 1 + w}, {"price", 250}}}}};
        auto r = v.staff.post("/orders", body);
        // Assertions belong to the main thread, so a worker just counts its failure and leaves.
        // The waiting loops watch that count and give up early.
        if (r.status != 201) {
          ++failures;
          return;
        }
        {
          // The id is recorded after the 201 has arrived, and the lock is released before the
          // payment request. An id in the list thus vouches for the order, not yet for its
          // payment.
          std::lock_guard<std::mutex> g(m);
          acknowledged.push_back(r.body["id"]);
        }
        if (v.staff.post("/orders/" + r.body["id"].get<std::string>() + "/complete-payment", {{"paymentMethod", "UPI"}})
                .status != 200) {
          ++failures;
          return;
        }
      }
    });
  auto acknowledged_count = [&] {
    std::lock_guard<std::mutex> g(m);
    return acknowledged.size();
  };
  // One deadline serves both waits, so together they can't take more than about a minute.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (acknowledged_count() < 40 && failures == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Copied before the backup command starts. These are the orders the backup must hold; one
  // acknowledged later may be in it or not.
  std::vector<std::string> before;
  {
    std::lock_guard<std::mutex> g(m);
    before = acknowledged;
  }
  auto backup_file = dir / "nightly.db";
  auto made = run_cloud({"backup", "--db", service.db_url(), "--to", backup_file.string()});
  // The burst goes on after the copy too, so the copy was taken with writes on both sides of it.
  const size_t at_copy_end = acknowledged_count();
  while (acknowledged_count() < at_copy_end + 20 && failures == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The threads are joined before the first ASSERT. A failing ASSERT returns from the function,
  // and destroying a thread that is still joinable would end the whole process.
  stop = true;
  for (auto& t : workers) t.join();
  ASSERT_EQ(failures, 0);
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // Shows that the first wait ended because there were enough orders and not because time ran out.
  ASSERT_GE(before.size(), 40u);

  EXPECT_EQ(db::sqlite_file_integrity(backup_file), "ok");
  // In write-ahead mode SQLite keeps recent commits in a "-wal" file beside the database. A backup
  // that needed one would lose those commits when the main file alone is moved.
  EXPECT_FALSE(fs::exists(backup_file.string() + "-wal")) << "a backup is one self-contained file";
  EXPECT_EQ(run_cloud({"backup", "--db", service.db_url(), "--to", backup_file.string()}).exit_code, 1)
      << "an existing backup is never overwritten";

  // Restoring over the database the service holds open is refused.
  auto busy = run_cloud({"restore", "--from", backup_file.string(), "--db", service.db_url()});
  EXPECT_EQ(busy.exit_code, 1) << busy.output;
  EXPECT_NE(busy.output.find("stop the service"), std::string::npos) << busy.output;

  // The "restored" directory does not exist yet, so the restore has to create it.
  auto restored = dir / "restored" / "zaykora.db";
  auto put_back = run_cloud({"restore", "--from", backup_file.string(), "--db", "sqlite:" + restored.string()});
  ASSERT_EQ(put_back.exit_code, 0) << put_back.output;
  // Starts on the restored file with a data directory of its own, while the first service still
  // has its database open.
  ServiceProcess second(ServiceProcess::Options{{}, "sqlite:" + restored.string(), dir / "data"});
  auto admin = sign_in(second.port(), v.admin_email, "owner-pass");
  std::set<long> bills;
  for (const auto& id : before) {
    auto r = admin.get("/orders/" + id);
    ASSERT_EQ(r.status, 200) << id;
    EXPECT_EQ(r.body["items"].size(), 1u) << id;
    bills.insert(r.body["billNumber"].get<long>());
  }
  // The set holds each bill number once, so equal sizes mean that no two restored orders share a
  // number.
  EXPECT_EQ(bills.size(), before.size());
  auto listed = admin.get("/orders?restaurantId=" + v.id);
  ASSERT_EQ(listed.status, 200);
  EXPECT_GE(listed.body.size(), before.size());
  // Orders written between the snapshot and the end of the copy may appear, which is why this is a
  // range and not one number. The workers have been joined, so acknowledged is read without the
  // lock.
  EXPECT_LE(listed.body.size(), acknowledged.size() + 1) << "nothing appears that the service never wrote";
  // The second service keeps its files under dir, so it has to stop before the directory is
  // removed.
  second.stop();
  fs::remove_all(dir);
}

// A backup holds password and session-token hashes: its owner's only, whatever the umask. A restore leaves
// the database as readable, and owned by whom, as it was.
TEST(Backup, TheBackupIsPrivateAndARestoreKeepsTheDatabasesOwnerAndMode) {
  if (using_postgres()) GTEST_SKIP() << "PostgreSQL is backed up with pg_dump";
  auto dir = scratch_dir("modes");
  ServiceProcess service(ServiceProcess::Options{});
  // Cuts the "sqlite:" prefix off the URL, which leaves the path that chmod, chown and stat need.
  const fs::path live = service.db_url().substr(std::string("sqlite:").size());
  // Child processes inherit the umask. With 0 nothing is masked out, so a backup created with
  // default permissions would show up as 0666; under 022 it would be 0644.
  const mode_t old_mask = ::umask(0);
  auto made = run_cloud({"backup", "--db", service.db_url(), "--to", (dir / "open.db").string()});
  ::umask(022);
  auto made_022 = run_cloud({"backup", "--db", service.db_url(), "--to", (dir / "usual.db").string()});
  ::umask(old_mask);
  // The checks wait until the old umask is back, because a failing ASSERT would leave the changed
  // one in place for the tests that follow.
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_EQ(made_022.exit_code, 0) << made_022.output;
  for (const char* name : {"open.db", "usual.db"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // A restore over a database that a service holds open is refused, so the service has to go
  // first.
  service.stop();

  // The database belongs to the service's own account (when the test may give it one) and its group reads it.
  ASSERT_EQ(::chmod(live.c_str(), 0640), 0);
  // Giving a file to another user normally takes root, so without it the ownership checks are left
  // out and the mode alone is checked.
  const bool may_chown = ::geteuid() == 0;
  if (may_chown) ASSERT_EQ(::chown(live.c_str(), 4321, 4322), 0);
  auto put_back = run_cloud({"restore", "--from", (dir / "usual.db").string(), "--db", service.db_url()});
  ASSERT_EQ(put_back.exit_code, 0) << put_back.output;
  struct stat st {};
  ASSERT_EQ(::stat(live.c_str(), &st), 0);
  // Compares the set-user-id, set-group-id and sticky bits as well, so the restore may not add one
  // of those either.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (may_chown) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  // A database restored where none was is private too.
  auto fresh = dir / "fresh" / "zaykora.db";
  ::umask(0);
  // There is no old file to take a mode from here, and the umask of 0 hides nothing, so the 0600
  // must be set by the restore itself.
  auto put_new = run_cloud({"restore", "--from", (dir / "usual.db").string(), "--db", "sqlite:" + fresh.string()});
  ::umask(old_mask);
  ASSERT_EQ(put_new.exit_code, 0) << put_new.output;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  fs::remove_all(dir);
}

TEST(Backup, RefusalsSayWhatToDo) {
  auto dir = scratch_dir("refusals");
  auto junk = dir / "junk.db";
  // Long enough to be a database by size, but without the header that an SQLite file starts with.
  std::ofstream(junk) << std::string(8192, 'x');
  auto target = dir / "target.db";
  // The rows also fix the order of the checks. "b" is never created, yet restoring it to
  // PostgreSQL gives 2 and not the 1 of a missing file; likewise an unknown option gives 2
  // although the source is junk.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  } cases[] = {
      {{"backup", "--db", "postgresql://127.0.0.1/zaykora", "--to", (dir / "b").string()}, 2, "pg_dump"},
      {{"restore", "--from", (dir / "b").string(), "--db", "postgres://127.0.0.1/zaykora"}, 2, "pg_restore"},
      {{"backup", "--db", "sqlite:" + (dir / "missing.db").string(), "--to", (dir / "b").string()},
       1,
       "no database file"},
      {{"backup", "--db", "sqlite:" + (dir / "x.db").string()}, 2, "--to is required"},
      {{"restore", "--from", (dir / "absent.db").string(), "--db", "sqlite:" + target.string()}, 1, "no database file"},
      {{"restore", "--from", junk.string(), "--db", "sqlite:" + target.string()}, 1, "not a readable"},
      {{"restore", "--from", junk.string(), "--db", "sqlite:" + target.string(), "--force", "yes"},
       2,
       "unknown option --force"},
  };
  for (const auto& c : cases) {
    auto r = run_cloud(c.args);
    // The message prints args[2], so each row needs at least three arguments.
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args[2] << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // Three of the refused restores name target, and two refused backups name "b", so either file
  // would be the remains of a command that had failed.
  EXPECT_FALSE(fs::exists(target)) << "a refused restore leaves no file behind";
  EXPECT_FALSE(fs::exists(dir / "b"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zk::test
