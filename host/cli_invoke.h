// `zaykora invoke COMMAND [JSON-ARGS]`: one invocation through the dispatcher, without a window.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "host/command_types.h"

namespace zk {

// `args` are the words after "invoke"; JSON-ARGS "-" reads the arguments from `in` (for documents larger
// than a command line). Prints the JSON result on `out` and returns 0, or the
// error text on `err` and returns 1; events go to `err` as JSON lines {"event":...,"payload":...}.
// Returns 2 on a usage error.
int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::istream& in, std::ostream& out,
                   std::ostream& err);

// As above, with "-" reading standard input.
int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::ostream& out,
                   std::ostream& err);

// The most `zaykora invoke COMMAND -` reads: a 16 MiB document with every character escaped, and more.
inline constexpr std::size_t kMaxStandardInputBytes = 128u * 1024u * 1024u;

}  // namespace zk
