// Everything the window needs to start, assembled before the window exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_types.h"
#include "host/embedded_files.h"

namespace zk {

// The private scheme the interface is served on; the page's origin is "zaykora://localhost".
inline constexpr const char* kInterfaceScheme = "zaykora";
inline constexpr const char* kInterfaceOrigin = "zaykora://localhost";
// Label of the only window and of its web view.
inline constexpr const char* kMainWindowLabel = "main";
// Test-only: a script file injected into the page after the host's globals, with the page's
// console written to standard output. Never set in normal use.
inline constexpr const char* kTestPageScriptVariable = "ZAYKORA_TEST_PAGE_SCRIPT";

struct AppContext {
  CommandHandlers handlers;
  const EmbeddedTable* interface_files = nullptr;
  const EmbeddedTable* icons = nullptr;
  std::string start_url;
  std::string page_globals;
  std::optional<std::string> test_page_script;
};

// Assembles the context; throws std::runtime_error when it cannot be used (no entry document in
// the embedded files, an unreadable test script).
AppContext build_app_context(CommandHandlers handlers, const EmbeddedTable& interface_files,
                             const EmbeddedTable& icons, const char* test_page_script_path);

}  // namespace zk

namespace zk {

// True for a page of the interface (the private scheme, or the development server in development
// builds); only such pages receive the host's globals and may invoke commands.
bool is_interface_uri(std::string_view uri);

// URL patterns that select the interface's pages for injected scripts.
std::vector<std::string> interface_uri_patterns();

}  // namespace zk
