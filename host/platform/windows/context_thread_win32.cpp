/*
 * Runs a caller's function on a new thread with a chosen stack size and waits for that thread to
 * end before returning.
 */
#include <windows.h>

#include "host/platform/context_thread.h"

namespace zk {
namespace {

DWORD WINAPI context_thread_main(void* data) {
  // Thread names are shown by debuggers from Windows 10 on; older systems lack the call.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
    if (auto set = reinterpret_cast<SetDescription>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")))) {
      set(::GetCurrentThread(), L"generated host context creation");
    }
  }
  (*static_cast<const std::function<void()>*>(data))();
  return 0;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& work) {
  // The address of work can be passed without a copy because the wait below outlasts the thread.
  // The flag makes the size count as reserved address space, not as memory committed at the start.
  HANDLE thread = ::CreateThread(nullptr, kContextThreadStackBytes, context_thread_main,
                                 const_cast<std::function<void()>*>(&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  return true;
}

}  // namespace zk
