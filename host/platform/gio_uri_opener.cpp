#include "host/platform/gio_uri_opener.h"

#include <gio/gio.h>

#include <cstdio>

namespace zk {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  auto* uri = static_cast<gchar*>(data);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::fprintf(stderr, "zaykora: no program opened %s: %s\n", uri, error ? error->message : "unknown error");
    g_clear_error(&error);
  }
  g_free(uri);
}

}  // namespace

void GioUriOpener::open(const std::string& uri) {
  // Asynchronous: the handler may be started over D-Bus, which must not hold up the window.
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, on_launched, g_strdup(uri.c_str()));
}

}  // namespace zk
