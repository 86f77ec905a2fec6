// Semantic versions (SemVer 2.0): parsing and precedence, shared by the terminal's updater and the cloud
// service's update check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace zk {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::vector<std::string> build;        // after '+'; ignored by precedence
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]", accepting one leading "v". The error text quotes the input:
// "invalid semantic version `TEXT`: ...".
Result<SemVer> parse_semver(std::string_view text);

// <0, 0 or >0 as a has lower, equal or higher precedence than b.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace zk
