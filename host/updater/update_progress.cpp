/*
 * Turns the byte counts of a running download into the JSON of one progress event.
 */
#include "host/updater/update_progress.h"

namespace zk::updater {

nlohmann::json progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  // 512 of 2048 bytes give 25.0; the zero test avoids dividing by zero.
  double percent = (total && *total != 0) ? static_cast<double>(downloaded) / static_cast<double>(*total) * 100.0 : 0.0;
  nlohmann::json payload;
  payload["downloaded"] = downloaded;
  payload["total"] = total ? nlohmann::json(*total) : nlohmann::json(nullptr);
  payload["percent"] = percent;
  return payload;
}

}  // namespace zk::updater
