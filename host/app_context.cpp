/*
 * Gathers what the window needs into one AppContext, choosing between the development server and
 * the embedded files by build setting, and decides which addresses count as interface pages.
 * Anything unusable stops the start with an exception before a window exists.
 */
#include "host/app_context.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "build_config.h"
#include "host/page_globals.h"

namespace zk {

AppContext build_app_context(CommandHandlers handlers, const EmbeddedTable& interface_files, const EmbeddedTable& icons,
                             const char* test_page_script_path, const char* test_web_settings) {
  AppContext context;
  context.handlers = std::move(handlers);
  // Only the addresses of the two tables are kept, so both must outlive the context.
  context.interface_files = &interface_files;
  context.icons = &icons;
  const std::string entry = std::string("/") + config::kEntryDocument;
  if (config::kUseDevServer) {
    context.start_url = std::string(config::kDevServerUrl) + entry;
  } else {
    // Checked here so that a build lacking its entry document fails at start and not with a blank
    // page.
    if (!interface_files.find(entry)) throw std::runtime_error("the embedded interface has no " + entry);
    context.start_url = std::string(kInterfaceOrigin) + entry;
  }
  context.invocation_token = new_invocation_token();
  // The token has to exist before this line, since it is passed into the script.
  context.page_globals = page_globals_script(kMessageChannel, kMainWindowLabel, context.invocation_token);
  if (test_page_script_path && *test_page_script_path) {
    std::ifstream in(test_page_script_path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read the test page script ") + test_page_script_path);
    std::ostringstream text;
    text << in.rdbuf();
    context.test_page_script = text.str();
  }
  if (test_web_settings && *test_web_settings) {
    auto tuning = parse_web_view_tuning(test_web_settings);
    if (!tuning) throw std::runtime_error(tuning.error());
    context.web_tuning = *tuning;
  }
  return context;
}

}  // namespace zk

namespace zk {

bool is_interface_uri(std::string_view uri) {
  // The closing slash makes the whole origin match, so a longer host name that merely begins with
  // it does not.
  const std::string own = std::string(kInterfaceOrigin) + "/";
  if (uri.starts_with(own)) return true;
  return config::kUseDevServer && uri.starts_with(std::string(config::kDevServerUrl) + "/");
}

// Has to select the same origins as is_interface_uri, so change the two together.
std::vector<std::string> interface_uri_patterns() {
  std::vector<std::string> patterns = {std::string(kInterfaceOrigin) + "/*"};
  if (config::kUseDevServer) patterns.push_back(std::string(config::kDevServerUrl) + "/*");
  return patterns;
}

}  // namespace zk
