// Print capture for diagnostics and tests: jobs become numbered files instead of paper.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk {

// Writes the bytes as the next free numbered file (000001.bin, 000002.bin, ...) in `folder`,
// one past the highest number already there; the folder is created when missing. Answers an
// error text ("Print job failed: " ...) or nothing.
Result<void> capture_print_job(const std::filesystem::path& folder, std::string_view bytes);

}  // namespace zk
