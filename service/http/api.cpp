/*
 * Reads query values and JSON bodies for handlers and builds the JSON of error answers. body_json
 * screens the raw text with json_too_deep before parsing, and reports bad input by throwing a 400.
 */
#include "service/http/api.h"

#include "common/http_reason.h"

namespace zk::service {

std::optional<std::string> ApiRequest::query_value(const std::string& name) const {
  auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

const json& ApiRequest::body_json() const {
  // The parsed body is kept, so later calls return the same object. A failed parse stores nothing,
  // and a repeated call throws again.
  if (!parsed_) {
    bool blank = body.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
      parsed_ = json::object();
    } else {
      if (json_too_deep(body)) throw bad_request("The JSON body is nested too deeply");
      // With exceptions turned off, the parser marks bad input as discarded, which the next line
      // turns into a 400.
      json j = json::parse(body, nullptr, false);
      if (j.is_discarded()) throw bad_request("Malformed JSON body");
      parsed_ = std::move(j);
    }
  }
  return *parsed_;
}

bool json_too_deep(std::string_view text, int max_depth) {
  int depth = 0;
  // Brackets inside strings must not count, and an escaped quote must not end the string.
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;  // stray closers never hide the openers after them
    }
  }
  return false;
}

const char* status_reason(int status) {
  auto phrase = http_reason_phrase(status);
  return phrase.empty() ? "Error" : phrase.data();
}

json error_body(int status, const std::string& message, const json& extra) {
  json body{{"statusCode", status}, {"message", message}, {"error", status_reason(status)}};
  // A member of extra with the same key replaces the standard one.
  for (const auto& member : extra.items()) body[member.key()] = member.value();
  return body;
}

}  // namespace zk::service
