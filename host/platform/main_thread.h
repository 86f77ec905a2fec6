// Hands work to the UI thread (the thread running the GTK main loop).
#pragma once

#include <functional>

namespace zk {

// Queues `work` to run on the UI thread's main loop; safe to call from any thread.
void post_to_main_thread(std::function<void()> work);

}  // namespace zk
