/*
 * Builds the JavaScript and JSON text exchanged between the host and the page. The injected
 * script's invoke posts a message carrying the token; the host compares it with
 * invocation_token_matches and answers with page_reply_json text, which the script parses to
 * settle its promise. Events travel the other way: page_event_script calls receiveEvent, which
 * passes the payload to the handlers that listen registered. The token in the script must be the
 * one the host compares against, or invocations are refused.
 */
#include "host/page_globals.h"

#include <sodium.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/text/ascii_text.h"

namespace zk {

namespace {

// Gives a quoted literal, a"b becoming "a\"b", which is why the template's placeholders have no
// quotes of their own. Invalid UTF-8 is replaced rather than making dump throw.
std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Invocations travel as {command, args: JSON text, token} or {command, bytes: true, token}; the host answers
// with the JSON text {"ok":true,"value":...} or {"ok":false,"error":"..."}.
constexpr std::string_view kTemplate = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__HOST__')) return;
  var channel = window.webkit.messageHandlers[@CHANNEL@];
  var label = @LABEL@;
  var token = @TOKEN@;
  var listeners = new Map();
  var nextListenerId = 1;

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var message;
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        message = { command: String(command), bytes: true, token: token };
      } else {
        var text = JSON.stringify(args === undefined ? {} : args);
        message = { command: String(command), args: text === undefined ? 'null' : text, token: token };
      }
      channel.postMessage(message).then(function (replyText) {
        var reply = JSON.parse(replyText);
        if (reply.ok) resolve(reply.value);
        else reject(reply.error);
      }, function (error) {
        reject(String(error && error.message ? error.message : error));
      });
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('the event handler must be a function');
    var name = String(event);
    var id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(function unlisten() {
      var forEvent = listeners.get(name);
      if (forEvent) forEvent.delete(id);
    });
  }

  function receiveEvent(event, payload) {
    var forEvent = listeners.get(event);
    if (!forEvent) return;
    Array.from(forEvent.values()).forEach(function (handler) {
      try {
        handler({ event: event, payload: payload });
      } catch (error) {
        console.error(error);
      }
    });
  }

  function define(name, value) {
    Object.defineProperty(window, name, { value: value, writable: false, configurable: false, enumerable: false });
  }

  define('__HOST_INTERNALS__', Object.freeze({
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: label }),
      currentWebview: Object.freeze({ windowLabel: label, label: label })
    }),
    invoke: invoke,
    receiveEvent: receiveEvent
  }));
  define('__HOST__', Object.freeze({
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listen })
  }));
})();
)JS";

}  // namespace

// The three values enter as string literals, so quotes or backslashes in them cannot end the
// literal and change the script.
std::string page_globals_script(std::string_view channel, std::string_view label, std::string_view token) {
  std::string script(kTemplate);
  replace_all(script, "@CHANNEL@", js_string(channel));
  replace_all(script, "@LABEL@", js_string(label));
  replace_all(script, "@TOKEN@", js_string(token));
  return script;
}

std::string new_invocation_token() {
  // sodium_init answers 1 when it has run before, so just a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("the random number source could not be initialised");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits for each of the 32 bytes and a terminating zero: 65 characters.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// An empty expected token matches nothing, so a run without a token refuses invocations. The sizes
// must agree first because sodium_memcmp reads the same length from both; its running time does
// not reveal where they differ.
bool invocation_token_matches(std::string_view expected, std::string_view received) {
  return !expected.empty() && expected.size() == received.size() &&
         sodium_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

// `body` is JSON text on success and is inserted as it stands, so it must not be empty:
// `"value":}` would not parse in the page. On failure it is plain text and is quoted here.
std::string page_reply_json(bool ok, const std::string& body) {
  if (ok) return "{\"ok\":true,\"value\":" + body + "}";
  return "{\"ok\":false,\"error\":" + js_string(body) + "}";
}

// The leading test makes the statement do nothing in a document that lacks the globals. The
// payload is inserted unquoted, so handlers receive a value and not text.
std::string page_event_script(std::string_view event, const std::string& payload_json) {
  return "window.__HOST_INTERNALS__ && window.__HOST_INTERNALS__.receiveEvent(" + js_string(event) + ", " +
         payload_json + ");";
}

}  // namespace zk
