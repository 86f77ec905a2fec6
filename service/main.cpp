// zaykora-cloud: the REST service of the Zaykora terminals.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "service/api/boundary.h"
#include "service/api/readiness.h"
#include "service/app_context.h"
#include "service/auth/passwords.h"
#include "service/http/http_server.h"
#include "service/maintenance_commands.h"
#include "service/resources/applied_changes.h"
#include "service/resources/modules.h"
#include "service/resources/sales_ledger.h"
#include "service/seed/startup_accounts.h"
#include "service/settings.h"
#include "service/storage/schema.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zk::service;

// How long the requests already begun may take to finish once a stop signal came.
constexpr std::chrono::seconds kStopGrace{10};

// Written transactions are already durable; folding SQLite's write-ahead log back into the database file leaves
// a single file behind (for copies and backups) and a quick next start.
static void checkpoint_database(zk::db::Database& database) {
  if (database.backend() != zk::db::Backend::sqlite) return;
  try {
    database.conn().execute_script("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const std::exception& e) {
    std::cerr << "zaykora-cloud: checkpoint at stop failed: " << e.what() << std::endl;
  }
}

static fs::path executable_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (is_maintenance_command(args)) return run_maintenance_command(args, std::cout, std::cerr);
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos && kv.rfind("ZK_", 0) == 0) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  auto parsed = parse_settings(args, env);
  if (parsed.help) {
    std::cout << settings_usage();
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "zaykora-cloud: " << parsed.error << "\n\n" << settings_usage();
    return 2;
  }
  Settings settings = parsed.settings;
  if (settings.static_dir.empty()) settings.static_dir = (executable_dir() / "ui-dist").string();

  // Signals are taken by one waiting thread; every other thread inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Every open connection takes a descriptor: raise the soft limit as far as the connection cap needs.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    rlim_t want = static_cast<rlim_t>(settings.max_connections) + 256;
    if (files.rlim_cur < want) {
      files.rlim_cur = std::min(want, files.rlim_max);
      setrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < want) settings.max_connections = std::max<int>(16, static_cast<int>(files.rlim_cur) - 256);
  }

  try {
    init_crypto();
    fs::create_directories(settings.data_dir);
    fs::create_directories(fs::path(settings.data_dir) / "releases");
    auto database = zk::db::Database::open(settings.db_url);
    zk::db::migrate(*database);
    AppContext app{settings, *database};
    ledger::rebuild_if_needed(*database, settings.utc_offset_minutes);
    applied_changes::purge_when_due(*database);
    ensure_superadmin(app, std::cout);
    if (settings.seed_demo) seed_demo(app, std::cout);

    Router router;
    // Answered on the event thread: liveness shows even while every worker is busy.
    BodyRule instant;
    instant.max_body = 0;
    instant.instant = true;
    router.add(
        "GET", "/health", Access::open,
        [](ApiRequest&) {
          return ApiResponse::ok({{"status", "ok"}});
        },
        std::move(instant));
    // A database file on this machine: readiness watches the room left on its disk.
    std::filesystem::path storage_folder;
    if (settings.db_url.rfind("sqlite:", 0) == 0) {
      storage_folder = std::filesystem::path(settings.db_url.substr(7)).parent_path();
      if (storage_folder.empty()) storage_folder = ".";
    }
    router.add("GET", "/ready", Access::open,
               [&database, storage_folder](ApiRequest&) { return readiness(*database, storage_folder); });
    register_all_routes(router, app);
    HttpServer server(app.settings, api_boundary(app), router, settings.static_dir,
                      fs::path(settings.data_dir) / "releases");
    int port = server.bind();
    if (port <= 0) {
      std::cerr << "zaykora-cloud: cannot listen on " << settings.listen_host << ":" << settings.listen_port << "\n";
      return 1;
    }
    std::thread stopper([&server, stop_signals] {
      int sig = 0;
      sigwait(&stop_signals, &sig);
      server.stop();
    });
    stopper.detach();
    if (!fs::exists(fs::path(settings.static_dir) / "index.html"))
      std::cout << "No interface found in " << settings.static_dir << " (--static-dir); / answers 404." << std::endl;
    std::cout << "zaykora-cloud listening on http://" << settings.listen_host << ":" << port << std::endl;
    server.run();
    std::cout << "zaykora-cloud stopping: no new connections, finishing the requests in progress" << std::endl;
    if (!server.shutdown(kStopGrace))
      std::cerr << "zaykora-cloud: requests still running after " << kStopGrace.count() << " s were cut off"
                << std::endl;
    checkpoint_database(*database);
    std::cout << "zaykora-cloud stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "zaykora-cloud: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
