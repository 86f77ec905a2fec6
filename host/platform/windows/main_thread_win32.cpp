/*
 * Runs closures handed over by any thread on the thread that created a message-only window.
 * Posting appends to a mutex-guarded deque and sends the window a message, whose handler drains
 * the deque in order. Work posted before the window exists stays in the deque until
 * start_main_thread_queue stores the handle and posts the first message.
 */
#include "host/platform/windows/main_thread_win32.h"

#include <windows.h>

#include <deque>
#include <mutex>

#include "host/platform/main_thread.h"

namespace zk {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;

std::mutex queue_mutex;
std::deque<std::function<void()>> queue;
HWND queue_window = nullptr;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != kRunQueued) return ::DefWindowProcW(window, message, w, l);
  for (;;) {
    std::function<void()> work;
    {
      // The lock covers only the pop, so work that itself calls post_to_main_thread does not block
      // on a mutex its own thread holds.
      std::lock_guard lock(queue_mutex);
      if (queue.empty()) break;
      work = std::move(queue.front());
      queue.pop_front();
    }
    work();
  }
  return 0;
}

}  // namespace

bool start_main_thread_queue() {
  WNDCLASSW type{};
  type.lpfnWndProc = queue_procedure;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"ZaykoraMainThreadQueue";
  ::RegisterClassW(&type);
  HWND window =
      ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  std::lock_guard lock(queue_mutex);
  queue_window = window;
  // Work posted before the window existed runs now.
  if (window && !queue.empty()) ::PostMessageW(window, kRunQueued, 0, 0);
  return window != nullptr;
}

void post_to_main_thread(std::function<void()> work) {
  std::lock_guard lock(queue_mutex);
  queue.push_back(std::move(work));
  if (queue_window) ::PostMessageW(queue_window, kRunQueued, 0, 0);
}

}  // namespace zk
