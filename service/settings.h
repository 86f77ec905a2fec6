// Service settings: each one a command-line flag or a ZK_* environment variable (the flag wins).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zk::service {

struct Settings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8080;  // 0 picks a free port; the chosen one is printed at start
  std::string db_url = "sqlite:./data/zaykora.db";
  std::string data_dir = "./data";
  std::string static_dir;  // empty: the folder "ui-dist" beside the executable
  std::optional<std::string> superadmin_email;
  std::optional<std::string> superadmin_password;
  std::string staff_mail_domain = "staff.zaykora.local";
  std::vector<std::string> cors_origins;  // the host page origin plus extra ones
  std::string public_web_host = "https://zaykora.example";
  int utc_offset_minutes = 330;  // +05:30
  bool seed_demo = false;
  std::string demo_admin_password = "spicehub-admin";
  std::string demo_staff_password = "spicehub-staff";
  int token_ttl_days = 30;
  std::int64_t upload_max_bytes = 512LL * 1024 * 1024;
  int workers = 64;                          // threads running request handlers
  int queue_limit = 256;                     // requests waiting for a worker; beyond it 503 at once
  int max_connections = 4000;                // open connections in all
  int per_address_connections = 32;          // open connections per client address (0: no cap)
  int header_timeout_s = 10;                 // a request head must be complete this long after the connection (or the
                                             // previous answer) began waiting for it
  int idle_timeout_s = 5;                    // a connection with nothing sent for this long is closed
  std::vector<std::string> trusted_proxies;  // peers whose X-Forwarded-For names the client; not capped
};

// The origin of the interface page inside the desktop host (its private URI scheme).
inline constexpr const char* kHostPageOrigin = "zaykora://localhost";

struct SettingsResult {
  Settings settings;
  std::string error;  // non-empty: bad flag or value, with the reason
  bool help = false;  // --help was asked for
};

// argv without the program name; env maps variable names to values.
SettingsResult parse_settings(const std::vector<std::string>& args, const std::map<std::string, std::string>& env);

std::string settings_usage();

// "+05:30", "-03:00", "+0530", "Z" -> minutes east of UTC.
std::optional<int> parse_utc_offset(const std::string& text);

}  // namespace zk::service
