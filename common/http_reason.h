// The standard reason phrases of HTTP statuses, for the service's answers and the terminal's messages.
#pragma once

#include <string_view>

namespace zk {

// "Not Found" for 404 and so on; empty for a status without one.
std::string_view http_reason_phrase(int status);

}  // namespace zk
