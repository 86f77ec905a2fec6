// Hands an address the web view does not load (mail, telephone and web links) to the desktop.
#pragma once

#include <string>

namespace zk {

class ExternalUriOpener {
 public:
  virtual ~ExternalUriOpener() = default;
  // Starts the desktop's handler for `uri` and returns at once; failures are reported by the implementation.
  virtual void open(const std::string& uri) = 0;
};

}  // namespace zk
