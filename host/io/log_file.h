// Appending to a log file whose first line is a header: the header is written once, by the writer that
// created the file, however many writers race to create it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace zk {

struct LogAppendFailure {
  enum class Step { kOpen, kHeader, kRow };
  Step step;
  std::error_code error;
};

// Appends `row` to `file` (in `folder`, which exists), first writing `header` when this call created the file.
// Answers the failed step, or nothing once the row is written and the file closed.
std::optional<LogAppendFailure> append_log_row(const std::filesystem::path& folder, const std::filesystem::path& file,
                                               std::string_view header, std::string_view row);

}  // namespace zk
