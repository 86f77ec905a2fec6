/*
 * Turns a backup or restore command line into one call of the SQLite backup code and a process
 * exit code. is_maintenance_command recognises the first word; run_maintenance_command then reads
 * the flags, checks the database URL and calls the storage function. Argument problems end with
 * code 2 before that call, while an exception from it gives 1.
 */
#include "service/maintenance_commands.h"

#include <map>

#include "service/storage/sqlite_backup.h"

namespace zk::service {
namespace {

const char* kUsage =
    "usage: zaykora-cloud backup --db sqlite:FILE --to BACKUP_FILE\n"
    "       zaykora-cloud restore --from BACKUP_FILE --db sqlite:FILE   (with the service stopped)\n";

// "--flag value" pairs; answers an error text when one is unknown, repeated or missing its value.
std::string read_flags(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                       std::map<std::string, std::string>& flags) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string flag = args[i], value;
    // The first '=' splits, so --db=sqlite:a=b.db gives the value sqlite:a=b.db. Without '=' the
    // next argument is consumed as the value, hence the extra ++i.
    auto eq = flag.find('=');
    if (eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return flag + " needs a value";
    }
    bool known = false;
    for (const auto& a : allowed) known = known || a == flag;
    if (!known) return "unknown option " + flag;
    if (flags.count(flag)) return flag + " given twice";
    if (value.empty()) return flag + " needs a value";
    flags[flag] = value;
  }
  // Every allowed flag is also required, so success means the map holds each of them with a
  // non-empty value. run_maintenance_command indexes the map on that basis.
  for (const auto& a : allowed)
    if (!flags.count(a)) return a + " is required";
  return "";
}

bool is_postgres_url(const std::string& url) {
  return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

}  // namespace

bool is_maintenance_command(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "backup" || args[0] == "restore");
}

int run_maintenance_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Any word other than backup counts as restore, and empty args throw here, so ask
  // is_maintenance_command first.
  const bool backup = args.at(0) == "backup";
  std::map<std::string, std::string> flags;
  auto problem = read_flags(
      args, backup ? std::vector<std::string>{"--db", "--to"} : std::vector<std::string>{"--from", "--db"}, flags);
  if (!problem.empty()) {
    err << "zaykora-cloud " << args[0] << ": " << problem << "\n" << kUsage;
    return 2;
  }
  const std::string& url = flags["--db"];
  if (is_postgres_url(url)) {
    err << "zaykora-cloud " << args[0] << ": for PostgreSQL use "
        << (backup ? "pg_dump (e.g. pg_dump -Fc -f BACKUP_FILE URL)"
                   : "pg_restore (e.g. pg_restore -d URL BACKUP_FILE)")
        << "\n";
    return 2;
  }
  // The size test refuses a bare "sqlite:", which is 7 characters long, so the file name cut out
  // below is not empty.
  if (url.rfind("sqlite:", 0) != 0 || url.size() == 7) {
    err << "zaykora-cloud " << args[0] << ": --db must be sqlite:FILE\n" << kUsage;
    return 2;
  }
  const std::string file = url.substr(7);
  try {
    if (backup) {
      db::backup_sqlite(file, flags["--to"]);
      out << "Backup of " << file << " written to " << flags["--to"] << " (integrity check: ok)" << std::endl;
    } else {
      db::restore_sqlite(flags["--from"], file);
      out << "Restored " << flags["--from"] << " into " << file << std::endl;
    }
  } catch (const std::exception& e) {
    err << "zaykora-cloud " << args[0] << ": " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace zk::service
