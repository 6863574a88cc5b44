#pragma once
// Whether the target's file system can take a folder before any of it is copied.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/error.h"

namespace qv {

// Refuses when what `source` holds beyond what `target` already holds (an
// earlier, partial copy) exceeds the free space where `target` goes. When
// the free space cannot be read the copy goes ahead and says so in the log.
// `source_size` is the source's size when the caller knows it already (the
// scan measured it); only without it is the source walked.
[[nodiscard]] Status check_target_room(const std::filesystem::path& source, const std::filesystem::path& target,
                                       std::optional<std::uint64_t> source_size = std::nullopt);

}  // namespace qv
