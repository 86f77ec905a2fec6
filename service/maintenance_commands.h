// `zaykora-cloud backup` and `zaykora-cloud restore`: copies of a SQLite database, taken and put back from the
// command line. PostgreSQL has its own tools for this.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zk::service {

// True when args name one of these commands (the first argument).
bool is_maintenance_command(const std::vector<std::string>& args);

// Runs it; answers the exit code: 0 done, 1 failed, 2 wrong arguments or a PostgreSQL URL.
int run_maintenance_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zk::service
