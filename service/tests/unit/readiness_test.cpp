// Readiness against real SQLite databases: one that answers, one that cannot be opened.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/api/readiness.h"
#include "service/storage/schema.h"

namespace zk::service {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path = fs::temp_directory_path() / ("zk-readiness-" + std::to_string(::getpid()));
  ScratchDir() { fs::create_directories(path); }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(Readiness, ReadyWhenTheDatabaseAnswers) {
  ScratchDir dir;
  auto db = db::Database::open("sqlite:" + (dir.path / "zaykora.db").string());
  db::migrate(*db);
  auto r = readiness(*db);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(*r.body, json({{"status", "ready"}}));
}

TEST(Readiness, UnavailableWhenTheDatabaseCannotBeOpened) {
  ScratchDir dir;
  fs::create_directories(dir.path / "not-a-file");  // a folder where the database file should be
  auto db = db::Database::open("sqlite:" + (dir.path / "not-a-file").string());
  try {
    readiness(*db);
    FAIL() << "a database that cannot be opened was reported ready";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status(), 503);
    EXPECT_STREQ(e.what(), "The database is not answering");
    EXPECT_EQ(e.extra()["status"], "unavailable");
  }
}

}  // namespace
}  // namespace zk::service
