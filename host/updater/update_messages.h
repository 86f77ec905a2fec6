// Every text the update commands answer, built in one place.
#pragma once

#include <string>
#include <string_view>

namespace zk::updater {

std::string init_error_text(std::string_view description);
// The check failed, as answered by check_update_available.
std::string availability_check_failed_text(std::string_view description);
// The check failed, as answered by check_for_updates.
std::string install_check_failed_text(std::string_view description);
// Download, verification or installation failed: the user sentence chosen from the description.
std::string install_failure_text(std::string_view description);

// Description of a check answered with a failure status.
inline constexpr std::string_view kNoReleaseJson = "Could not fetch a valid release JSON from the remote";
// Description of a download answered with a failure status, e.g. "... status: 404 Not Found".
std::string download_status_description(int status);

}  // namespace zk::updater
