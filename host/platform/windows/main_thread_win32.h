// The UI thread's work queue on Windows: a message-only window that runs posted work in its message loop
// (and in the loops of modal dialogs, which dispatch the same messages).
#pragma once

namespace zk {

// Creates the queue's window; called once, on the UI thread, before its message loop runs.
bool start_main_thread_queue();

}  // namespace zk
