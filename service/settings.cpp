/*
 * Builds the settings from environment variables and command-line options, and prints the help
 * text from the same table. parse_settings feeds both sources through apply, which checks a text
 * and stores it in its field; the environment goes first, so an option overrides it. The first
 * error ends the parse and is returned as text in the result, so a caller has to look at the error
 * and help fields before using the settings. parse_utc_offset can also be called alone.
 */
#include "service/settings.h"

#include <charconv>
#include <sstream>

#include "common/text/ascii_text.h"

namespace zk::service {
namespace {

// A switch may stand without a value and then counts as "1"; any other option must have one.
struct Option {
  const char* flag;
  const char* env;
  const char* meaning;
  bool is_switch;
};

// This table drives the environment look-up, the matching of flags and the help text. A new option
// needs a row here and a branch in apply as well, since apply answers "" for a flag it has no
// branch for and the value would be dropped silently.
const Option kOptions[] = {
    {"--listen", "ZK_LISTEN", "address and port (default 127.0.0.1:8080; port 0 picks a free one)", false},
    {"--db", "ZK_DB", "sqlite:PATH or a postgresql:// URL (default sqlite:./data/zaykora.db)", false},
    {"--data-dir", "ZK_DATA_DIR", "uploaded releases and other files (default ./data)", false},
    {"--static-dir", "ZK_STATIC_DIR", "the interface served at / (default: ui-dist beside the executable)", false},
    {"--superadmin-email", "ZK_SUPERADMIN_EMAIL", "first super-administrator, created when absent", false},
    {"--superadmin-password", "ZK_SUPERADMIN_PASSWORD", "its password (default: random, printed once)", false},
    {"--staff-mail-domain", "ZK_STAFF_MAIL_DOMAIN", "domain of derived staff logins (default staff.zaykora.local)",
     false},
    {"--cors-origins", "ZK_CORS_ORIGINS",
     "extra allowed origins, comma-separated (zaykora://localhost is always allowed)", false},
    {"--public-web-host", "ZK_PUBLIC_WEB_HOST", "host of installer addresses (default https://zaykora.example)", false},
    {"--utc-offset", "ZK_UTC_OFFSET", "restaurants' local time for analytics (default +05:30)", false},
    {"--seed-demo", "ZK_SEED_DEMO", "create the demo restaurant when absent (ZK_SEED_DEMO=1)", true},
    {"--demo-admin-password", "ZK_DEMO_ADMIN_PASSWORD", "demo ADMIN password (default spicehub-admin)", false},
    {"--demo-staff-password", "ZK_DEMO_STAFF_PASSWORD", "demo STAFF password (default spicehub-staff)", false},
    {"--token-ttl-days", "ZK_TOKEN_TTL_DAYS", "sign-in token lifetime in days (default 30)", false},
    {"--upload-max-mb", "ZK_UPLOAD_MAX_MB", "largest release upload in MiB (default 512)", false},
    {"--workers", "ZK_WORKERS", "threads running request handlers (default 64)", false},
    {"--queue-limit", "ZK_QUEUE_LIMIT", "requests waiting for a worker before 503 is answered (default 256)", false},
    {"--max-connections", "ZK_MAX_CONNECTIONS", "open connections in all (default 4000)", false},
    {"--per-address-connections", "ZK_PER_ADDRESS_CONNECTIONS",
     "open connections per client address, 0 for no cap (default 32)", false},
    {"--header-timeout", "ZK_HEADER_TIMEOUT", "seconds a client has to send a request head (default 10)", false},
    {"--idle-timeout", "ZK_IDLE_TIMEOUT", "seconds of silence before a connection is closed (default 5)", false},
    {"--trusted-proxies", "ZK_TRUSTED_PROXIES",
     "addresses of reverse proxies whose X-Forwarded-For names the client, comma-separated", false},
};

// The whole text must be a number once trimmed: " 42 " gives 42, while "42x", "+42" and an empty
// text give nullopt. A number too large for long long is reported by from_chars as an error and
// gives nullopt too.
std::optional<long long> parse_int(const std::string& text) {
  long long v = 0;
  auto t = trim_copy(text);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

// Only an empty text and these lower-case words mean off; all other text means on.
bool truthy(const std::string& v) {
  auto t = trim_copy(v);
  return !(t.empty() || t == "0" || t == "false" || t == "no" || t == "off");
}

// Applies one setting; answers an error text or "".
std::string apply(Settings& s, const std::string& flag, const std::string& value) {
  if (flag == "--listen") {
    // The last colon splits host and port, so an IPv6 address keeps its own: "[::1]:8080" gives
    // port 8080 and "[::1]", whose brackets are then removed.
    auto colon = value.rfind(':');
    if (colon == std::string::npos) return "--listen needs HOST:PORT, got \"" + value + "\"";
    auto port = parse_int(value.substr(colon + 1));
    if (!port || *port < 0 || *port > 65535) return "--listen has a bad port in \"" + value + "\"";
    s.listen_host = value.substr(0, colon);
    if (s.listen_host.size() > 2 && s.listen_host.front() == '[' && s.listen_host.back() == ']')
      s.listen_host = s.listen_host.substr(1, s.listen_host.size() - 2);
    s.listen_port = static_cast<int>(*port);
  } else if (flag == "--db") {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (value.rfind("sqlite:", 0) != 0 && value.rfind("postgresql://", 0) != 0 && value.rfind("postgres://", 0) != 0)
      return "--db must be sqlite:PATH or a postgresql:// URL";
    s.db_url = value;
  } else if (flag == "--data-dir") {
    s.data_dir = value;
  } else if (flag == "--static-dir") {
    s.static_dir = value;
  } else if (flag == "--superadmin-email") {
    // A blank value leaves the e-mail unset, and ensure_superadmin then does nothing.
    if (!trim_copy(value).empty()) s.superadmin_email = trim_copy(value);
  } else if (flag == "--superadmin-password") {
    // An empty value leaves the password unset, so that one is generated. It is not trimmed,
    // because spaces may belong to it.
    if (!value.empty()) s.superadmin_password = value;
  } else if (flag == "--staff-mail-domain") {
    auto d = trim_copy(value);
    if (d.empty() || d.find('@') != std::string::npos) return "--staff-mail-domain needs a domain name";
    s.staff_mail_domain = d;
  } else if (flag == "--cors-origins") {
    // Each source replaces the whole list, so origins given as an option do not add to those of
    // the environment.
    s.cors_origins.clear();
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ',')) {
      // Trailing slashes are cut because the Origin header of a browser has none. Empty entries
      // are skipped, so "a/, ,b" gives "a" and "b".
      item = trim_copy(item);
      while (!item.empty() && item.back() == '/') item.pop_back();
      if (!item.empty()) s.cors_origins.push_back(item);
    }
  } else if (flag == "--public-web-host") {
    // Emptiness is tested after the slashes are cut, so "/" alone is refused as well.
    auto h = trim_copy(value);
    while (!h.empty() && h.back() == '/') h.pop_back();
    if (h.empty()) return "--public-web-host must not be empty";
    s.public_web_host = h;
  } else if (flag == "--utc-offset") {
    auto off = parse_utc_offset(value);
    if (!off) return "--utc-offset needs a form like +05:30, got \"" + value + "\"";
    s.utc_offset_minutes = *off;
  } else if (flag == "--seed-demo") {
    s.seed_demo = truthy(value);
  } else if (flag == "--demo-admin-password" || flag == "--demo-staff-password") {
    // The length is counted in bytes, and spaces count since the value is not trimmed.
    if (value.size() < 6) return flag + " needs at least 6 characters";
    (flag == "--demo-admin-password" ? s.demo_admin_password : s.demo_staff_password) = value;
  } else if (flag == "--token-ttl-days") {
    auto v = parse_int(value);
    if (!v || *v < 1 || *v > 3650) return "--token-ttl-days needs a whole number from 1 to 3650";
    s.token_ttl_days = static_cast<int>(*v);
  } else if (flag == "--upload-max-mb") {
    auto v = parse_int(value);
    if (!v || *v < 1 || *v > 16384) return "--upload-max-mb needs a whole number from 1 to 16384";
    // The product is formed in long long: the upper limit of 16384 MiB is 17179869184 bytes, more
    // than 32 bits can hold.
    s.upload_max_bytes = *v * 1024 * 1024;
  } else if (flag == "--workers") {
    auto v = parse_int(value);
    if (!v || *v < 4 || *v > 1024) return "--workers needs a whole number from 4 to 1024";
    s.workers = static_cast<int>(*v);
  } else if (flag == "--queue-limit" || flag == "--max-connections" || flag == "--per-address-connections" ||
             flag == "--header-timeout" || flag == "--idle-timeout") {
    // Pairs an int field of Settings with its allowed range, so that five options share one check
    // and one assignment.
    struct Range {
      int Settings::*field;
      long long lo, hi;
    };
    // The last alternative stands for --idle-timeout without naming it. A flag added to the
    // condition above also needs its own line here, or it would set the idle timeout.
    const Range r = flag == "--queue-limit"               ? Range{&Settings::queue_limit, 1, 100000}
                    : flag == "--max-connections"         ? Range{&Settings::max_connections, 16, 1000000}
                    : flag == "--per-address-connections" ? Range{&Settings::per_address_connections, 0, 100000}
                    : flag == "--header-timeout"          ? Range{&Settings::header_timeout_s, 1, 3600}
                                                          : Range{&Settings::idle_timeout_s, 1, 3600};
    auto v = parse_int(value);
    if (!v || *v < r.lo || *v > r.hi)
      return flag + " needs a whole number from " + std::to_string(r.lo) + " to " + std::to_string(r.hi);
    // The range check has passed, so the narrowing to int loses nothing.
    s.*r.field = static_cast<int>(*v);
  } else if (flag == "--trusted-proxies") {
    s.trusted_proxies.clear();
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ','))
      if (!trim_copy(item).empty()) s.trusted_proxies.push_back(trim_copy(item));
  }
  // An empty text means success. The branches test a value before storing it, so a refused one
  // leaves its field as it was.
  return "";
}

}  // namespace

// Answers minutes east of UTC: "+05:30" gives 5 * 60 + 30 = 330, "-0330" gives -210 and "+5" gives
// 300. A sign is required except for the names of UTC itself.
std::optional<int> parse_utc_offset(const std::string& raw) {
  auto t = trim_copy(raw);
  if (t == "Z" || t == "z" || t == "UTC") return 0;
  if (t.size() < 2 || (t[0] != '+' && t[0] != '-')) return std::nullopt;
  int sign = t[0] == '-' ? -1 : 1;
  std::string rest = t.substr(1);
  std::string hh, mm;
  auto colon = rest.find(':');
  if (colon != std::string::npos) {
    hh = rest.substr(0, colon);
    mm = rest.substr(colon + 1);
  } else if (rest.size() == 4) {
    hh = rest.substr(0, 2);
    mm = rest.substr(2);
  } else {
    // Without a colon, only four digits are split into hours and minutes; any other length is read
    // as hours, so "+530" means 530 hours and fails the range check.
    hh = rest;
    mm = "0";
  }
  auto h = parse_int(hh), m = parse_int(mm);
  if (!h || !m || hh.empty() || mm.empty() || *h < 0 || *h > 14 || *m < 0 || *m > 59) return std::nullopt;
  // The sign is applied to the whole sum, so the minutes of a negative offset count backwards too.
  return sign * static_cast<int>(*h * 60 + *m);
}

SettingsResult parse_settings(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  SettingsResult r;
  r.settings.cors_origins = {};
  // A bad variable ends the parse here, even if an option would have replaced its value or asked
  // for help.
  for (const auto& o : kOptions) {
    auto it = env.find(o.env);
    if (it == env.end()) continue;
    auto err = apply(r.settings, o.flag, it->second);
    if (!err.empty()) {
      r.error = std::string(o.env) + ": " + err;
      return r;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // Help ends the parse at once: later arguments are not checked, and the settings are left half
    // filled.
    if (a == "--help" || a == "-h") {
      r.help = true;
      return r;
    }
    std::string value;
    bool has_value = false;
    // The first "=" splits, so the value may contain more of them: "--db=sqlite:a=b" gives
    // "sqlite:a=b".
    auto eq = a.find('=');
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_value = true;
    }
    const Option* opt = nullptr;
    for (const auto& o : kOptions)
      if (a == o.flag) opt = &o;
    if (!opt) {
      r.error = "unknown option " + a;
      return r;
    }
    // A switch does not take the next argument. "--seed-demo=0" turns it off, whereas in
    // "--seed-demo 0" the "0" is read as an option of its own and refused as unknown.
    if (opt->is_switch) {
      if (!has_value) value = "1";
    } else if (!has_value) {
      if (i + 1 >= args.size()) {
        r.error = a + " needs a value";
        return r;
      }
      // The next argument is taken as it is, even when it begins with "--", and the index moves
      // past it.
      value = args[++i];
    }
    auto err = apply(r.settings, a, value);
    if (!err.empty()) {
      r.error = err;
      return r;
    }
  }
  // The desktop host's page is always an allowed origin.
  bool has_host = false;
  // This runs after both sources, since either may have replaced the list. An origin the user
  // already listed is not added again.
  for (const auto& o : r.settings.cors_origins) has_host = has_host || o == kHostPageOrigin;
  if (!has_host) r.settings.cors_origins.insert(r.settings.cors_origins.begin(), kHostPageOrigin);
  return r;
}

std::string settings_usage() {
  std::string out =
      "Usage: zaykora-cloud [options]\nEach option can also be given as its environment variable; "
      "the option wins.\n\n";
  for (const auto& o : kOptions) {
    std::string left = std::string("  ") + o.flag + (o.is_switch ? "" : " VALUE");
    // Pads the left column to 32 characters but leaves at least one space: "  --listen VALUE" has
    // 16 and gets 16 more, while the 33 of --per-address-connections get one.
    left.resize(std::max<size_t>(left.size() + 1, 32), ' ');
    out += left + o.env + "\n      " + o.meaning + "\n";
  }
  return out;
}

}  // namespace zk::service
