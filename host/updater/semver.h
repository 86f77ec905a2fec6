// Semantic versions (SemVer 2.0): parsing and precedence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zk::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::vector<std::string> build;        // after '+'; ignored by precedence
};

// A parsed version, or a description of why the text is not one.
using SemVerResult = std::variant<SemVer, std::string>;

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]", accepting one leading "v".
SemVerResult parse_semver(std::string_view text);

// <0, 0 or >0 as a has lower, equal or higher precedence than b.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace zk::updater
