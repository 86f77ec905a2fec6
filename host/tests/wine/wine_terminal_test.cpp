// The Windows terminal (build-windows/) under Wine, against the same private CUPS scheduler as the Linux tests:
// Wine's spooler hands raw jobs to CUPS byte for byte, so the Windows build's printing is checked end to end.
// Also the month log in a Devanagari folder, the signed update with the NSIS installer, and the installer itself.
// Run by scripts/windows/test.sh (not by ctest): it needs the Windows build and Wine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host/order/order_reader.h"
#include "host/printing/customer_bill.h"
#include "host/printing/kitchen_ticket.h"
#include "host/printing/ticket_time.h"
#include "host/tests/cups_test_scheduler.h"
#include "host/tests/print_requests.h"
#include "host/tests/program_run.h"
#include "host/tests/update_test_support.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using testing::PrivateCupsScheduler;
using testing::SocketPrinter;

fs::path windows_build() {
  const char* dir = std::getenv("ZK_WINDOWS_BUILD");
  return dir && *dir ? fs::path(dir) : fs::path(ZK_SOURCE_DIR) / "build-windows";
}

// The Windows name of a path on this machine: Wine's drive Z: is the root folder.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

using test::ProgramRun;

ProgramRun run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& work) {
  return test::run_program(argv, env, work);
}

bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// One Wine prefix for the whole run, made under the Windows build folder: private, headless, no desktop entries.
class WineEnvironment : public ::testing::Environment {
 public:
  static fs::path prefix() { return windows_build() / "wine-prefix"; }

  static std::vector<std::string> env(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> e = {"WINEPREFIX=" + prefix().string(), "WINEDEBUG=-all",
                                  "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "WINEARCH=win64",
                                  "HOME=" + prefix().string(), "USER=zaykora", "TZ=IST-5:30",
                                  // Wine turns the Unix command line into the Windows one by the locale's encoding.
                                  "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }

  // The user's folders inside the prefix.
  static fs::path local_app_data() { return prefix() / "drive_c/users/zaykora/AppData/Local"; }

  void SetUp() override {
    fs::create_directories(prefix());
    if (!fs::exists(prefix() / "system.reg")) {
      const ProgramRun boot = run({"wine", "wineboot", "-i"}, env(), prefix());
      ASSERT_EQ(boot.status, 0) << boot.err;
    }
  }
  void TearDown() override { run({"wineserver", "-k"}, env(), prefix()); }
};

class WineTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PrivateCupsScheduler::cupsd_path().empty()) GTEST_SKIP() << "cupsd is not installed";
    std::string error;
    ASSERT_TRUE(scheduler_.start(error)) << error;
    ASSERT_TRUE(scheduler_.add_raw_queue("Kitchen$1", printer_.device_uri(), error)) << error;
    ASSERT_TRUE(scheduler_.add_raw_queue("Counter", counter_.device_uri(), error)) << error;
    work_ = test_dir_.path();
  }
  void TearDown() override { scheduler_.stop(); }

  ProgramRun windows(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> argv = {"wine"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> extra = {"CUPS_SERVER=" + scheduler_.socket_path()};
    extra.insert(extra.end(), extra_env.begin(), extra_env.end());
    return run(argv, WineEnvironment::env(extra), work_);
  }
  ProgramRun windows_invoke(const std::string& command, const std::string& json) {
    return windows({(windows_build() / "zaykora.exe").string(), "invoke", command, json});
  }
  ProgramRun linux_invoke(const std::string& command, const std::string& json) {
    return run({std::string(ZK_BINARY_DIR) + "/zaykora", "invoke", command, json},
               {"CUPS_SERVER=" + scheduler_.socket_path(), "TMPDIR=" + work_.string(),
                "XDG_RUNTIME_DIR=" + work_.string(), "HOME=" + work_.string(), "TZ=IST-5:30", "PATH=/usr/bin:/bin"},
               work_);
  }

  PrivateCupsScheduler scheduler_;
  SocketPrinter printer_;
  SocketPrinter counter_;
  test::TempDir test_dir_{"zk-wine"};
  fs::path work_;
};

const std::string& kOrder = test::kPrintOrder;
using test::print_request;

TEST_F(WineTerminal, ListsTheSchedulersQueues) {
  const ProgramRun listed = windows_invoke("list_local_printers", "{}");
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto names = nlohmann::json::parse(listed.out);
  ASSERT_TRUE(names.is_array()) << listed.out;
  EXPECT_NE(std::find(names.begin(), names.end(), "Kitchen$1"), names.end()) << listed.out;
  EXPECT_NE(std::find(names.begin(), names.end(), "Counter"), names.end()) << listed.out;
}

// The same command through the Linux build and through the Windows build under Wine: the printer receives the
// same bytes (the ticket carries the local minute, so each is compared with the ticket of the minute it ran in).
TEST_F(WineTerminal, PrintsTheSameBytesAsTheLinuxBuild) {
  const Json order = parse_order_json(kOrder).value();
  PrintJobArgs bill_args;
  bill_args.restaurant_name = "Spice Route";
  bill_args.restaurant_phone = "020-5551234";
  bill_args.gst_percent = 12.0;
  bill_args.staff_name = "Asha";
  ::setenv("TZ", "IST-5:30", 1);
  struct Case {
    const char* command;
    bool header;
    const char* answer;
    std::function<std::string(const LocalDateTime&)> ticket;
  };
  const Case cases[] = {
      {"print_kot_local", false, "\"KOT sent to printer!\"\n",
       [&](const LocalDateTime& t) { return build_kot(order, std::string("Asha"), t); }},
      {"print_bill_local", true, "\"Bill sent to printer!\"\n",
       [&](const LocalDateTime& t) { return build_bill(order, bill_args, t); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::string received[2];
    for (int build = 0; build < 2; ++build) {
      const auto before = std::chrono::system_clock::now();
      const ProgramRun sent = build == 0 ? linux_invoke(c.command, print_request("Kitchen$1", c.header))
                                         : windows_invoke(c.command, print_request("Kitchen$1", c.header));
      const auto after = std::chrono::system_clock::now();
      ASSERT_EQ(sent.status, 0) << sent.err;
      EXPECT_EQ(sent.out, c.answer);
      received[build] = printer_.next_job(30s).value_or(testing::ReceivedJob{}).bytes;
      EXPECT_TRUE(received[build] == c.ticket(local_date_time(before)) ||
                  received[build] == c.ticket(local_date_time(after)))
          << (build == 0 ? "linux" : "windows");
    }
    EXPECT_EQ(received[0].size(), received[1].size());
  }
  ::unsetenv("TZ");
  EXPECT_FALSE(counter_.next_job(100ms).has_value());
}

TEST_F(WineTerminal, UnknownPrinterIsRefused) {
  const ProgramRun refused = windows_invoke("print_kot_local", print_request("Kitchen 2", false));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with("Print job failed: ")) << refused.err;
  EXPECT_FALSE(printer_.next_job(200ms).has_value());
}

TEST_F(WineTerminal, MonthLogInDevanagariFolder) {
  const fs::path folder = work_ / u8"रसोई लॉग";
  const nlohmann::json args = {{"orderJson", kOrder}, {"targetDir", windows_path(folder)}};
  for (int row = 0; row < 2; ++row) {
    const ProgramRun logged = windows_invoke("save_order_locally", args.dump());
    ASSERT_EQ(logged.status, 0) << logged.err;
    const std::string path = nlohmann::json::parse(logged.out).get<std::string>();
    EXPECT_TRUE(path.starts_with(windows_path(folder / "LocalOrders") + "\\")) << path;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder / "LocalOrders")) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().ends_with("_Orders.csv"));
  const std::string row =
      "0,\"0f6a1c2e-77aa\",\"\",\"T4\",0,0,0,\"CASH\",\"PENDING\",\"Masala Dosa (x2); Filter Coffee (x3)\"\n";
  EXPECT_EQ(read_file(files[0]),
            "Bill Number,Order ID,Date/Time,Table,Subtotal,Tax,Final Amount,Payment Method,Status,Items\n" + row + row);
}

fs::path installed_program() { return WineEnvironment::local_app_data() / "Programs/Zaykora/zaykora.exe"; }

// Removes an installed copy through its own uninstaller (which runs from a copy of itself and returns at once).
void uninstall(WineTerminal*, const std::function<ProgramRun(const std::vector<std::string>&)>& windows) {
  const fs::path uninstaller = installed_program().parent_path() / "uninstall.exe";
  if (!fs::exists(uninstaller)) return;
  const ProgramRun removed = windows({uninstaller.string(), "/S"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_TRUE(wait_for([] { return !fs::exists(installed_program()); }, 60s));
}

TEST_F(WineTerminal, InstallerInstallsRunsAndUninstalls) {
  const auto runner = [this](const std::vector<std::string>& args) { return windows(args); };
  uninstall(this, runner);
  const fs::path setup = windows_build() / "packages" / ("zaykora-setup-" + std::string(ZK_VERSION) + ".exe");
  ASSERT_TRUE(fs::exists(setup)) << setup;
  const ProgramRun installed = windows({setup.string(), "/S"});
  ASSERT_EQ(installed.status, 0) << installed.err;
  ASSERT_TRUE(fs::exists(installed_program()));
  EXPECT_TRUE(fs::exists(installed_program().parent_path() / "WebView2Loader.dll"));
  EXPECT_TRUE(fs::exists(WineEnvironment::prefix() /
                         "drive_c/users/zaykora/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zaykora.lnk"));
  const ProgramRun version = windows({installed_program().string(), "--version"});
  EXPECT_EQ(version.out, std::string(ZK_VERSION) + "\n");
  uninstall(this, runner);
  // The uninstaller's copy removes the folder last, after the program: wait for it rather than look once.
  EXPECT_TRUE(wait_for([] { return !fs::exists(installed_program().parent_path()); }, 60s));
}

// check_for_updates as the Windows terminal runs it (WinHTTP, minisign check, the NSIS installer started silently)
// against a loopback update server: a tampered installer is refused and nothing is installed; the signed one is
// downloaded with progress, installed, and the installed program is the new version.
TEST_F(WineTerminal, SignedUpdateInstallsTheNewVersion) {
  const char* next = std::getenv("ZK_WINDOWS_NEXT_INSTALLER");
  const char* next_version = std::getenv("ZK_WINDOWS_NEXT_VERSION");
  if (!next || !next_version) GTEST_SKIP() << "ZK_WINDOWS_NEXT_INSTALLER and ZK_WINDOWS_NEXT_VERSION are not set";
  const auto runner = [this](const std::vector<std::string>& args) { return windows(args); };
  uninstall(this, runner);

  const auto keys = test::MinisignKeys::generate(work_);
  const fs::path setup = work_ / "setup.exe";
  fs::copy_file(next, setup);
  const std::string package = read_file(setup);
  const std::string signature = test::base64(keys.sign(setup, false));
  std::string tampered = package;
  tampered[tampered.size() / 2] ^= 0x20;

  test::LoopbackServer server;
  const auto manifest = [&](const std::string& download) {
    return nlohmann::json{
        {"version", next_version},
        {"notes", "faster printing"},
        {"platforms", {{"windows-x86_64-nsis", {{"url", server.url(download)}, {"signature", signature}}}}}}
        .dump();
  };
  const std::string check = "/updater/check/windows/" + std::string(ZK_VERSION);
  server.route("/tampered/api" + check, test::Route(200, manifest("/tampered.exe")));
  server.route("/tampered.exe", test::Route(200, tampered, "application/octet-stream"));
  server.route("/api" + check, test::Route(200, manifest("/setup.exe")));
  server.route("/setup.exe", test::Route(200, package, "application/octet-stream"));
  const std::string probe = (windows_build() / "update_probe.exe").string();

  const ProgramRun refused = windows({probe, server.url("/tampered/api"), keys.key_setting()});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("Signature verification failed — the downloaded file may be corrupted or tampered "
                             "with. Try again or contact support.\nDetail: "),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(installed_program()));

  const ProgramRun updated = windows({probe, server.url("/api"), keys.key_setting()});
  ASSERT_EQ(updated.status, 0) << updated.out << updated.err;
  // Progress: one event per chunk, the last one at the whole size.
  std::uint64_t last = 0;
  int events = 0;
  std::istringstream lines(updated.err);
  for (std::string line; std::getline(lines, line);) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object() || event.value("event", "") != "update-progress") continue;
    ++events;
    EXPECT_EQ(event["payload"]["total"], package.size());
    last = event["payload"]["downloaded"].get<std::uint64_t>();
  }
  EXPECT_GT(events, 0);
  EXPECT_EQ(last, package.size());
  // The setup program runs on after the terminal ended.
  ASSERT_TRUE(wait_for([] { return fs::exists(installed_program().parent_path() / "uninstall.exe"); }, 120s));
  ProgramRun version;
  EXPECT_TRUE(wait_for(
      [&] {
        version = windows({installed_program().string(), "--version"});
        return version.out == std::string(next_version) + "\n";
      },
      60s))
      << version.out << version.err;
  // The setup program started the new terminal (/R), whose window waits on its message about the missing WebView2
  // runtime: end it so that the uninstaller can remove its file.
  run({"wineserver", "-k"}, WineEnvironment::env(), work_);
  uninstall(this, runner);
}

}  // namespace
}  // namespace zk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new zk::WineEnvironment);
  return RUN_ALL_TESTS();
}
