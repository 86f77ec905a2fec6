// Service-wide settings read by every terminal (public: the login screen reads them before sign-in) and written
// by the super-administrator. PUT merges the keys sent; only the known keys are kept, so nothing private can
// be published by mistake.

#include "common/semver.h"
#include "service/auth/access.h"
#include "service/auth/passwords.h"
#include "service/auth/policy.h"
#include "service/core/rules.h"
#include "service/core/time_util.h"
#include "service/http/json_input.h"
#include "service/resources/modules.h"
#include "service/resources/settings_store.h"

namespace zk::service {

using db::v;
namespace in = input;

namespace settings_store {

json load_all(db::Connection& c) {
  json out = json::object();
  for (const auto& r : c.query("SELECT key, value FROM system_settings ORDER BY key")) {
    // Parses without exceptions: a stored value that is not valid JSON comes back as discarded and
    // is left out, so one broken row does not make all the settings unreadable.
    json value = json::parse(r.text(1), nullptr, false);
    if (!value.is_discarded()) out[r.text(0)] = value;
  }
  return out;
}

// nullopt means the key has no stored row. The update check uses this time as the publication date
// when the configuration names none.
std::optional<std::int64_t> updated_at(db::Connection& c, const std::string& key) {
  auto rows = c.query("SELECT updated_at FROM system_settings WHERE key = $1", {v(key)});
  if (rows.empty()) return std::nullopt;
  return rows[0].i64(0);
}

void put(db::Connection& c, const std::string& key, const json& value) {
  // Invalid UTF-8 in a text is replaced by the replacement character; with the default handler
  // dump would throw.
  auto text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  auto now = now_ms();
  c.execute(
      "INSERT INTO system_settings (key, value, updated_at) VALUES ($1, $2, $3) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
      {v(key), v(text), v(now)});
}

}  // namespace settings_store

namespace system_settings {

void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);
  routes.add("GET", "/system-settings", {access::Rule::open},
             [&app](ApiRequest&) { return ApiResponse::ok(settings_store::load_all(app.db.conn())); });

  routes.add(
      "PUT", "/system-settings", {access::Rule::super},
      [&app](ApiRequest& req) {
        const auto& body = in::object_body(req);
        // Accepts the settings either wrapped as {"settings": {...}} or as the body itself.
        const json& settings = body.contains("settings") ? body.at("settings") : body;
        if (!settings.is_object()) throw bad_request("settings must be an object");
        // Every key is checked before the transaction opens, so one unknown key or wrong type
        // refuses the whole request and nothing is stored.
        for (const auto& [key, value] : settings.items()) {
          if (key == "supportNumber") {
            if (!value.is_string()) throw bad_request("supportNumber must be a text");
            in::check_text(value.get<std::string>(), "supportNumber", 100);
          } else if (key == "updaterConfig" || key == "downloadExeConfig") {
            // Only the outer type is checked here. The fields inside are stored as sent, which is
            // why the update check tests their types again when it reads them.
            if (!value.is_object()) throw bad_request(key + " must be an object");
          } else {
            throw bad_request("Unknown setting: " + key);
          }
        }
        json out;
        db::write_tx(app.db, [&](db::Connection& c) {
          // Merging goes by top-level key, and each value is replaced whole: sending updaterConfig
          // with only a version drops the platforms stored before. Keys not sent stay as they are.
          for (const auto& [key, value] : settings.items()) settings_store::put(c, key, value);
          out = settings_store::load_all(c);
        });
        return ApiResponse::ok(std::move(out));
      },
      BodyRule{1024 * 1024, false, {}, false, {}});
}

}  // namespace system_settings

namespace updater {

namespace {

// The platform entry of a stored update: platforms["windows-x86_64"], else the top-level url and signature.
json default_entry(const json& cfg) {
  // A platform entry wins over the top-level fields. When there is neither, the result is an empty
  // object, which the caller takes as nothing to add.
  if (cfg.contains("platforms") && cfg["platforms"].is_object() && cfg["platforms"].contains("windows-x86_64"))
    return cfg["platforms"]["windows-x86_64"];
  json e = json::object();
  if (cfg.contains("url")) e["url"] = cfg["url"];
  if (cfg.contains("signature")) e["signature"] = cfg["signature"];
  return e;
}

}  // namespace

void register_routes(Router& router, AppContext& app) {
  access::PolicyRoutes routes(router, app);
  // Offers the stored update when it is newer than the caller's version. A missing or unusable
  // configuration answers "no content", the same as being up to date, so a client sees no error
  // for it. The target is not used to choose: the manifest lists the platforms.
  routes.add("GET", "/updater/check/:target/:version", {access::Rule::open}, [&app](ApiRequest& req) {
    // A malformed version in the request is the caller's mistake and gets an error, unlike a
    // malformed stored version, which just means no update.
    auto requested = parse_semver(req.param("version"));
    if (!requested) throw bad_request("The current version must be a semantic version");
    auto& c = app.db.conn();
    auto all = settings_store::load_all(c);
    if (!all.contains("updaterConfig") || !all["updaterConfig"].is_object()) return ApiResponse::no_content();
    const json& cfg = all["updaterConfig"];
    if (!cfg.contains("version") || !cfg["version"].is_string()) return ApiResponse::no_content();
    auto offered = parse_semver(cfg["version"].get<std::string>());
    // Compares by semantic version precedence, not as text: 1.10.0 is newer than 1.9.0, and
    // 1.3.0-beta is older than 1.3.0. An equal version offers nothing.
    if (!offered || compare_precedence(*offered, *requested) <= 0) return ApiResponse::no_content();

    json platforms = cfg.contains("platforms") && cfg["platforms"].is_object() ? cfg["platforms"] : json::object();
    json entry = default_entry(cfg);
    if (!entry.empty()) {
      if (!platforms.contains("windows-x86_64")) platforms["windows-x86_64"] = entry;
      platforms["linux-x86_64"] = entry;
    }
    // A date in the configuration wins; otherwise the time the setting was last saved is used, so
    // saving it again moves the date.
    std::string pub_date;
    if (cfg.contains("pub_date") && cfg["pub_date"].is_string())
      pub_date = cfg["pub_date"].get<std::string>();
    else if (auto at = settings_store::updated_at(c, "updaterConfig"))
      pub_date = iso_utc(*at);
    json manifest{{"version", cfg["version"]},
                  {"notes", cfg.contains("notes") ? cfg["notes"] : json("")},
                  {"pub_date", pub_date},
                  {"platforms", platforms}};
    return ApiResponse::ok(manifest);
  });

  // The body is streamed to a temporary file beside the releases (by the HTTP layer, after the caller was found
  // to be the super-administrator); a name already published is refused unless the caller asks to replace it.
  BodyRule upload_rule;
  // The 64 KiB on top leave room for the multipart framing and the other form fields. The body
  // limit is therefore looser than the file limit, and the handler checks the file's own size
  // again.
  upload_rule.max_body = static_cast<std::size_t>(app.settings.upload_max_bytes) + 64 * 1024;
  upload_rule.file_upload = true;
  // Checked from the request head too, before the file is read.
  upload_rule.authorize = [](const Principal& p) { access::require_super(p); };
  routes.add(
      "POST", "/updater/upload", {access::Rule::super},
      [&app](ApiRequest& req) {
        auto it = req.files.find("file");
        if (it == req.files.end()) throw bad_request("No file was uploaded (form field \"file\")");
        const auto& file = it->second;
        if (file.size == 0) throw bad_request("The uploaded file is empty");
        if (file.size > static_cast<std::uint64_t>(app.settings.upload_max_bytes))
          throw ApiError(413, "The file is larger than the upload limit");
        // The client chose this name, and it becomes part of a path and a URL, so only the
        // sanitized form is used from here on, also in the answer.
        const std::string name = sanitize_file_name(file.filename);
        // The query decides when it has the flag, and the form field is read only otherwise:
        // ?replace=false beats replace=true in the form. Any value but "true" and "1" counts as
        // no.
        auto flag = req.query_value("replace");
        if (!flag) {
          auto f = req.form.find("replace");
          if (f != req.form.end()) flag = f->second;
        }
        const bool replace = flag && (*flag == "true" || *flag == "1");
        namespace fs = std::filesystem;
        fs::path dir = fs::path(app.settings.data_dir) / "releases";
        // Does nothing when the directory exists; the rename or link below needs it in place.
        fs::create_directories(dir);
        fs::path target = dir / name;
        std::error_code ec;
        if (replace) {
          // Takes over the name whether or not it is in use. A rename, like a hard link, works
          // only within one file system, so the temporary file has to be on the same one as the
          // releases.
          fs::rename(file.stored, target, ec);
        } else {
          // A hard link fails when the name is taken, so that two uploads of one name cannot both win.
          fs::create_hard_link(file.stored, target, ec);
          if (ec == std::errc::file_exists)
            throw conflict("A release named " + name + " exists already; upload it with replace=true to replace it")
                .with("filename", name);
        }
        // Covers the remaining failures of both branches; a taken name has already been answered
        // as a conflict.
        if (ec) throw ApiError(500, "The file could not be stored");
        json out{{"url", app.settings.public_web_host + "/releases/" + name},
                 {"path", "/releases/" + name},
                 {"filename", name},
                 {"size", file.size},
                 {"sizeFormatted", format_size(file.size)}};
        // The version is read from the file name and left out of the answer when none is found.
        auto version = version_from_file_name(name);
        if (!version.empty()) out["version"] = version;
        return ApiResponse::created(std::move(out));
      },
      std::move(upload_rule));
}

}  // namespace updater
}  // namespace zk::service
