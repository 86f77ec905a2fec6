#include "host/platform/context_thread.h"

#include <pthread.h>

namespace zk {

namespace {

void* context_thread_main(void* data) {
  // Linux keeps thread names to 15 bytes: "generated host context creation" becomes "generated host ".
  pthread_setname_np(pthread_self(), "generated host ");
  (*static_cast<const std::function<void()>*>(data))();
  return nullptr;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  bool created =
      pthread_attr_setstacksize(&attributes, kContextThreadStackBytes) == 0 &&
      pthread_create(&thread, &attributes, context_thread_main, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (!created) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace zk
