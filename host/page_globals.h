// The script that puts the host's globals into every page of the main window before the page's
// own scripts run: window.__HOST__ (core.invoke, event.listen) and window.__HOST_INTERNALS__
// (messaging functions and the metadata naming the window and the web view).
#pragma once

#include <string>
#include <string_view>

namespace zk {

// Name of the page-to-host message channel (window.webkit.messageHandlers.<name>).
inline constexpr const char* kMessageChannel = "zaykoraInvoke";

// `channel` is the message handler the page posts invocations to; `label` names both the
// window and its web view. Every invocation carries `token`, which only this script holds: the
// handler is reachable from any frame, but only the interface's main frame, where the script is
// injected, can use it.
std::string page_globals_script(std::string_view channel, std::string_view label, std::string_view token);

// A fresh random token for one run of the window (64 hex digits).
std::string new_invocation_token();

// True when an invocation carried this run's token.
bool invocation_token_matches(std::string_view expected, std::string_view received);

// What the host sends back for one invocation; the page resolves with `value` or rejects with
// the bare `error` text.
std::string page_reply_json(bool ok, const std::string& body);

// A statement that delivers an event to the page's listeners; `payload_json` is JSON text.
std::string page_event_script(std::string_view event, const std::string& payload_json);

}  // namespace zk
