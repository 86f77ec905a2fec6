#include "host/platform/gio_uri_opener.h"

#include <gio/gio.h>

#include <cstdio>

#include "host/platform/glib_ptr.h"

namespace zk {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  const GCharPtr uri(static_cast<gchar*>(data));
  GError* raw_error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri_finish(result, &raw_error);
  const GErrorPtr error(raw_error);
  if (!launched) {
    std::fprintf(stderr, "zaykora: no program opened %s: %s\n", uri.get(), error ? error->message : "unknown error");
  }
}

}  // namespace

void GioUriOpener::open(const std::string& uri) {
  // Asynchronous: the handler may be started over D-Bus, which must not hold up the window.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched, g_strdup(uri.c_str()));
}

}  // namespace zk
