/*
 * Tries gtk_init_check at most once and remembers the outcome, so later calls get the first answer
 * whatever arguments they pass.
 */
#include "host/platform/gtk_session.h"

#include <gtk/gtk.h>

namespace zk {

namespace {
enum class GtkState { untried, ready, failed };
GtkState state = GtkState::untried;
}  // namespace

bool init_gtk(int* argc, char*** argv) {
  if (state == GtkState::untried) state = gtk_init_check(argc, argv) ? GtkState::ready : GtkState::failed;
  return state == GtkState::ready;
}

bool ensure_gtk_initialized() { return init_gtk(nullptr, nullptr); }

}  // namespace zk
