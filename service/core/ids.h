// Record ids.
#pragma once

#include <string>

namespace zk::service {

// A new UUID (version 7: time-ordered, random below the millisecond) in its canonical text form.
std::string new_uuid();

}  // namespace zk::service
