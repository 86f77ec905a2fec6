// Everything the window needs to start, assembled before the window exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "build_config.h"
#include "host/command_types.h"
#include "host/embedded_files.h"
#include "host/external_uri_opener.h"
#include "host/web_view_tuning.h"

namespace zk {

// The scheme the interface is served on and the page's origin: "zaykora://localhost" on Linux,
// "https://zaykora.localhost" on Windows (build settings).
inline constexpr const char* kInterfaceScheme = config::kInterfaceScheme;
inline constexpr const char* kInterfaceOrigin = config::kInterfaceOrigin;
// Label of the only window and of its web view.
inline constexpr const char* kMainWindowLabel = "main";
// Test builds only (ZK_TEST_PAGE_SCRIPT): a script file injected into the page after the host's
// globals, with the page's console written to standard output. Release builds ignore it.
inline constexpr const char* kTestPageScriptVariable = "ZAYKORA_TEST_PAGE_SCRIPT";

struct AppContext {
  CommandHandlers handlers;
  const EmbeddedTable* interface_files = nullptr;
  const EmbeddedTable* icons = nullptr;
  std::string start_url;
  std::string invocation_token;  // carried by every invocation of this run's page globals
  std::string page_globals;
  std::optional<std::string> test_page_script;
  // Opens the links that leave the interface; none: the desktop's default handler.
  std::shared_ptr<ExternalUriOpener> uri_opener;
  WebViewTuning web_tuning = shipped_web_view_tuning();
};

// Assembles the context; throws std::runtime_error when it cannot be used (no entry document in
// the embedded files, an unreadable test script, unreadable test web settings). The two test
// settings are given in test builds only; null or empty means none.
AppContext build_app_context(CommandHandlers handlers, const EmbeddedTable& interface_files, const EmbeddedTable& icons,
                             const char* test_page_script_path, const char* test_web_settings = nullptr);

}  // namespace zk

namespace zk {

// True for a page of the interface (the private scheme, or the development server in development
// builds); only such pages receive the host's globals and may invoke commands.
bool is_interface_uri(std::string_view uri);

// URL patterns that select the interface's pages for injected scripts.
std::vector<std::string> interface_uri_patterns();

}  // namespace zk
