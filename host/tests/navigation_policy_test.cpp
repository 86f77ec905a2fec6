// Where the web view may go: its own pages load, mail, telephone and web links go to the desktop, the rest
// nowhere.
#include <gtest/gtest.h>

#include "build_config.h"
#include "host/navigation_policy.h"

namespace zk {
namespace {

// Runs a table of addresses through navigation_verdict twice, once as a move within the window and
// once as a request for a new one. Only the program's own pages depend on that difference: they
// load in place but are refused a new window. Links for the desktop and refused addresses get the
// same verdict both ways.
TEST(NavigationPolicy, TheViewStaysOnTheInterface) {
  if (config::kUseDevServer) GTEST_SKIP() << "development builds also load the development server";
  using V = NavigationVerdict;
  struct Case {
    // Near misses matter most: a host that merely begins with localhost is refused, a blob is
    // judged by the origin inside it, an upper-case scheme still counts, and mailto without its
    // colon does not.
    const char* uri;
    V same_window;
    V new_window;
  } cases[] = {
      {"zaykora://localhost/index.html#/pos", V::kLoad, V::kRefuse},
      {"zaykora://localhost/", V::kLoad, V::kRefuse},
      {"blob:zaykora://localhost/6c1f2a9e-0b7d-4d4b-9a0e-1b2c3d4e5f60", V::kLoad, V::kRefuse},  // its own downloads
      {"about:blank", V::kLoad, V::kRefuse},
      {"about:srcdoc", V::kLoad, V::kRefuse},
      {"mailto:support@zaykora.example?subject=Help", V::kOpenExternally, V::kOpenExternally},
      {"MAILTO:support@zaykora.example", V::kOpenExternally, V::kOpenExternally},
      {"tel:+911234567890", V::kOpenExternally, V::kOpenExternally},
      {"https://zaykora.example/help", V::kOpenExternally, V::kOpenExternally},
      {"http://127.0.0.1:8080/api", V::kOpenExternally, V::kOpenExternally},
      {"zaykora://localhost.evil.example/", V::kRefuse, V::kRefuse},
      {"zaykora://other/index.html", V::kRefuse, V::kRefuse},
      {"blob:https://evil.example/x", V::kRefuse, V::kRefuse},
      {"file:///etc/passwd", V::kRefuse, V::kRefuse},
      {"data:text/html,<h1>x</h1>", V::kRefuse, V::kRefuse},
      {"javascript:alert(1)", V::kRefuse, V::kRefuse},
      {"ftp://zaykora.example/x", V::kRefuse, V::kRefuse},
      {"about:config", V::kRefuse, V::kRefuse},
      {"smb://server/share", V::kRefuse, V::kRefuse},
      {"mailto", V::kRefuse, V::kRefuse},
      {"", V::kRefuse, V::kRefuse},
  };
  for (const Case& c : cases) {
    // The second argument tells whether a new window was asked for.
    EXPECT_EQ(navigation_verdict(c.uri, false), c.same_window) << c.uri;
    EXPECT_EQ(navigation_verdict(c.uri, true), c.new_window) << c.uri;
  }
}

}  // namespace
}  // namespace zk
