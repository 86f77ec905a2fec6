// Payload of the "update-progress" event sent for every downloaded chunk.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace zk::updater {

inline constexpr const char* kProgressEvent = "update-progress";

// {downloaded, total (null when unknown), percent (0 when total is unknown or 0)}.
nlohmann::json progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total);

}  // namespace zk::updater
