// GTK initialisation shared by the window and the dialogs: the window initialises GTK at start;
// `zaykora invoke` initialises it only when a command actually shows a dialog.
#pragma once

namespace zk {

// Initialises GTK with the program's arguments; false when no display can be opened.
bool init_gtk(int* argc, char*** argv);

// Initialises GTK without arguments unless that already happened; false when no display can be
// opened. Call on the main thread before showing a dialog.
bool ensure_gtk_initialized();

}  // namespace zk
