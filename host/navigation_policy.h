// Where the web view may go. The view stays on the interface: its own pages load in place, the links the
// desktop handles (mail, telephone, web) go to the desktop's default handler, and everything else is refused.
#pragma once

#include <string_view>

namespace zk {

enum class NavigationVerdict {
  kLoad,            // load in the view
  kOpenExternally,  // hand to the desktop's default handler; the view stays where it is
  kRefuse,          // do nothing
};

// `new_window`: the page asked for another window (a link with a target, window.open); the program has one
// window, so such a request never loads in the view.
NavigationVerdict navigation_verdict(std::string_view uri, bool new_window);

}  // namespace zk
