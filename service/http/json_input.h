// Reading request fields with clear 400 answers: wrong types and missing fields never reach the storage.
// Numbers are accepted as JSON numbers or as decimal texts (the settings form sends texts).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/http/api.h"

namespace zk::service::input {

const json& object_body(const ApiRequest& req);  // the body must be a JSON object

bool has(const json& obj, const char* key);  // present and not null

// Texts: no control characters (400); max_chars (code points) when given.
std::string required_text(const json& obj, const char* key, std::size_t max_chars = 0);  // non-blank, trimmed
std::optional<std::string> optional_text(const json& obj, const char* key, std::size_t max_chars = 0);  // as sent
// The same, but tab and line breaks are allowed (descriptions, addresses).
std::optional<std::string> optional_multiline_text(const json& obj, const char* key, std::size_t max_chars = 0);
// Any text at all (passwords).
std::optional<std::string> optional_raw_text(const json& obj, const char* key);
// A new password under `key` (required): kMinPasswordChars to kMaxPasswordChars characters.
std::string required_password(const json& obj, const char* key);
// The checks above on a text from elsewhere.
void check_text(const std::string& text, const char* key, std::size_t max_chars, bool multi_line = false);
// Text or number, as text (table labels may be numbers).
std::optional<std::string> optional_label(const json& obj, const char* key);

std::optional<double> optional_number(const json& obj, const char* key);  // number or decimal text
double required_number(const json& obj, const char* key);
std::optional<std::int64_t> optional_integer(const json& obj, const char* key);  // whole number or its text
std::optional<bool> optional_bool(const json& obj, const char* key);

// A client-made id: absent, or a valid id (else 400).
std::optional<std::string> optional_id(const json& obj, const char* key);
std::string required_id(const json& obj, const char* key);

// Parses a decimal text strictly (whole text, finite). "" is no number.
std::optional<double> parse_decimal(const std::string& text);

// Query values.
std::string required_query(const ApiRequest& req, const char* key);
std::optional<std::string> optional_query(const ApiRequest& req, const char* key);  // absent or "" -> nullopt

}  // namespace zk::service::input
