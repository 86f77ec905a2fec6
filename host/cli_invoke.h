// `zaykora invoke COMMAND [JSON-ARGS]`: one invocation through the dispatcher, without a window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/command_types.h"

namespace zk {

// `args` are the words after "invoke". Prints the JSON result on `out` and returns 0, or the
// error text on `err` and returns 1; events go to `err` as JSON lines {"event":...,"payload":...}.
// Returns 2 on a usage error.
int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::ostream& out,
                   std::ostream& err);

}  // namespace zk
