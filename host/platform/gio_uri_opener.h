// The desktop's default handler for an address, through GIO (the handler the desktop's settings name for
// x-scheme-handler/<scheme>).
#pragma once

#include "host/external_uri_opener.h"

namespace zk {

class GioUriOpener : public ExternalUriOpener {
 public:
  void open(const std::string& uri) override;
};

}  // namespace zk
