// Composition root: builds the command handlers from the platform services of this build.
#pragma once

#include "host/command_types.h"

namespace zk {

// Handlers for the running program. Each section is owned by the module that implements it.
CommandHandlers make_command_handlers();

}  // namespace zk
