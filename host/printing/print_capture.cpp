/*
 * Stores a print job as a numbered file instead of printing it. The folder is the only counter:
 * its file names are scanned for the highest number, and the job takes the next one that can be
 * created. Nothing is remembered between calls.
 */
#include "host/printing/print_capture.h"

#include <cstdio>
#include <system_error>

#include "common/io/full_write.h"

namespace zk {
namespace {

// The number of a capture file name such as "000042.bin", or 0 for any other name.
unsigned long long capture_number(const std::string& name) {
  constexpr std::string_view kSuffix = ".bin";
  if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
    return 0;
  }
  const std::string digits = name.substr(0, name.size() - kSuffix.size());
  // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits; a longer name
  // counts as foreign.
  if (digits.size() > 18) return 0;
  unsigned long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

std::string capture_file_name(unsigned long long n) {
  char name[32];
  // Six digits is a minimum, not a limit: 1234567 gives "1234567.bin". Even a 20-digit number fits
  // the buffer.
  std::snprintf(name, sizeof name, "%06llu.bin", n);
  return name;
}

}  // namespace

Result<void> capture_print_job(const std::filesystem::path& folder, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return failure("Print job failed: " + ec.message());

  unsigned long long highest = 0;
  // A failure to open or advance also ends the loop, through ec, so ec must be checked afterwards
  // to tell it from a finished scan.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    highest = std::max(highest, capture_number(it->path().filename().string()));
  }
  if (ec) return failure("Print job failed: " + ec.message());

  // Exclusive creation: another process capturing into the same folder takes the next number.
  for (unsigned long long n = highest + 1;; ++n) {
    const std::error_code error = write_whole_file(folder / capture_file_name(n), bytes, FileMode::kCreateNew);
    if (!error) return {};
    // Only a taken name moves on to the next number; retrying after any other error, such as a
    // full disk, could loop without end.
    if (error != std::errc::file_exists) return failure("Print job failed: " + error.message());
  }
}

}  // namespace zk
