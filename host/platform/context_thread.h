// Runs the building of the application context on its own short-lived thread.
#pragma once

#include <functional>

namespace zk {

// Stack size of the context thread: 8 MiB.
inline constexpr unsigned long kContextThreadStackBytes = 8ul * 1024 * 1024;

// Runs `work` on a new thread named "generated host context creation" with an 8 MiB stack and
// waits for it to end. False when the thread could not be created.
bool run_on_context_thread(const std::function<void()>& work);

}  // namespace zk
