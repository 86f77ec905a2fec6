/*
 * Builds the texts for updater failures, usually a sentence for the user followed by a "Detail:"
 * line with the raw description. install_failure_text chooses its sentence by searching the
 * description for words. Rewording a failure elsewhere, including the one from
 * download_status_description, can therefore change which sentence the user gets.
 */
#include "host/updater/update_messages.h"

#include <initializer_list>

#include "common/http_reason.h"

namespace zk::updater {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  for (auto n : needles)
    if (text.find(n) != std::string_view::npos) return true;
  return false;
}

std::string with_detail(std::string_view sentence, std::string_view description) {
  return std::string(sentence) + "\nDetail: " + std::string(description);
}

}  // namespace

std::string init_error_text(std::string_view description) { return "Updater init error: " + std::string(description); }

std::string availability_check_failed_text(std::string_view description) {
  return with_detail("Update check failed \u2014 cannot reach server.", description);
}

std::string install_check_failed_text(std::string_view description) {
  return with_detail("Update check failed \u2014 cannot reach server. Please check your internet connection.",
                     description);
}

// "Download request failed with status: 404 Not Found" matches through "404", as "not found"
// differs in case; status 500 matches nothing and gets the general sentence. A description with
// both "invalid" and "timeout" gets the signature sentence.
std::string install_failure_text(std::string_view description) {
  // Case-sensitive tests in this order; the first match decides.
  if (contains_any(description, {"signature", "invalid"}))
    return with_detail(
        "Signature verification failed \u2014 the downloaded file may be corrupted or tampered with. Try again or "
        "contact support.",
        description);
  if (contains_any(description, {"404", "not found"}))
    return with_detail(
        "Update file not found on server (404). The release may not have been uploaded yet. Please try again later.",
        description);
  if (contains_any(description, {"network", "connect", "timeout"}))
    return with_detail("Network error during download. Please check your internet connection and try again.",
                       description);
  return with_detail("Update installation failed.", description);
}

std::string download_status_description(int status) {
  std::string text = "Download request failed with status: " + std::to_string(status);
  // A status without a known phrase ends the text at its number, with no trailing space.
  if (auto reason = http_reason_phrase(status); !reason.empty()) {
    text += ' ';
    text += reason;
  }
  return text;
}

}  // namespace zk::updater
