// Start-up pieces that run without a window: the context thread and the application context.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "build_config.h"
#include "host/app_context.h"
#include "host/page_globals.h"
#include "host/platform/context_thread.h"

namespace zk {
namespace {

// The work records what it sees in the caller's locals, captured by reference and read right after
// the call. This relies on the work having finished when run_on_context_thread returns.
TEST(ContextThread, RunsTheWorkOnItsOwnNamedThreadWithAnEightMebibyteStack) {
  pthread_t caller = pthread_self();
  bool other_thread = false;
  size_t stack_size = 0;
  char name[32] = {};
  ASSERT_TRUE(run_on_context_thread([&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    // A fatal assertion inside the lambda leaves only the lambda; stack_size then stays 0 and the
    // check below fails as well.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack_size);
    // The attributes filled in by pthread_getattr_np may own memory, which this releases.
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
  }));
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(stack_size, 8u * 1024 * 1024);
  // Linux keeps 15 bytes of "generated host context creation".
  EXPECT_STREQ(name, "generated host ");
}

TEST(AppContext, NeedsTheEntryDocumentAndOpensItOnThePrivateScheme) {
  if (config::kUseDevServer) GTEST_SKIP() << "development builds open the development server";
  // The document's content is empty on purpose: having the path in the table is enough for
  // start-up.
  const EmbeddedFile with_entry[] = {{"/index.html", ""}};
  const EmbeddedTable interface_files{with_entry, 1};
  const EmbeddedTable empty{nullptr, 0};

  AppContext context = build_app_context({}, interface_files, empty, nullptr);
  EXPECT_EQ(context.start_url, "zaykora://localhost/index.html");
  EXPECT_NE(context.page_globals.find("__HOST_INTERNALS__"), std::string::npos);
  EXPECT_FALSE(context.test_page_script);

  EXPECT_THROW(build_app_context({}, empty, empty, nullptr), std::runtime_error);
  // A test script that is named but cannot be read stops start-up instead of being left out
  // silently.
  EXPECT_THROW(build_app_context({}, interface_files, empty, "/nonexistent/test-script.js"), std::runtime_error);

  const auto script = std::filesystem::temp_directory_path() / "zk-host-test-page-script.js";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // context is built.
  std::ofstream(script) << "console.log('test')";
  context = build_app_context({}, interface_files, empty, script.c_str());
  EXPECT_EQ(context.test_page_script, "console.log('test')");
  std::filesystem::remove(script);

  // Web settings: the shipped ones unless a test build names others.
  EXPECT_EQ(context.web_tuning, shipped_web_view_tuning());
  context = build_app_context({}, interface_files, empty, nullptr, "acceleration=always");
  EXPECT_EQ(context.web_tuning.acceleration, WebViewTuning::Acceleration::kAlways);
  // A setting that is not understood is refused, not replaced by the shipped value.
  EXPECT_THROW(build_app_context({}, interface_files, empty, nullptr, "cache=fast"), std::runtime_error);
}

// Two contexts built from the same input must differ in their token, and each page script must
// carry the token its own context holds. Otherwise calls from the page would not match the host's
// copy.
TEST(AppContext, EachRunsPageGlobalsHoldTheirOwnInvocationToken) {
  const EmbeddedFile with_entry[] = {{"/index.html", ""}};
  const EmbeddedTable interface_files{with_entry, 1};
  const EmbeddedTable empty{nullptr, 0};
  const AppContext first = build_app_context({}, interface_files, empty, nullptr);
  const AppContext second = build_app_context({}, interface_files, empty, nullptr);
  EXPECT_EQ(first.invocation_token.size(), 64u);
  EXPECT_NE(first.invocation_token, second.invocation_token);
  EXPECT_NE(first.page_globals.find("var token = \"" + first.invocation_token + "\";"), std::string::npos);

  const std::string& token = first.invocation_token;
  EXPECT_TRUE(invocation_token_matches(token, token));
  // Near misses: no token, another run's token, one character short and one too many. The last two
  // show that agreeing over a common prefix is not enough.
  for (const std::string& other : {std::string(), second.invocation_token, token.substr(0, 63), token + "0"}) {
    EXPECT_FALSE(invocation_token_matches(token, other)) << other;
  }
  // Two empty strings are equal, yet they do not match, so a token that was never set admits
  // nobody.
  EXPECT_FALSE(invocation_token_matches("", ""));
}

TEST(AppContext, OnlyTheInterfaceOriginCountsAsTheInterface) {
  if (config::kUseDevServer) GTEST_SKIP() << "development builds also accept the development server";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"zaykora://localhost/index.html", true},
      {"zaykora://localhost/index.html#/pos", true},
      {"zaykora://localhost/", true},
      {"zaykora://localhost.evil.example/", false},
      {"zaykora://other/index.html", false},
      {"https://zaykora.example/", false},
      {"file:///tmp/index.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(is_interface_uri(uri), expected) << uri;
  EXPECT_EQ(interface_uri_patterns().front(), "zaykora://localhost/*");
}

}  // namespace
}  // namespace zk
