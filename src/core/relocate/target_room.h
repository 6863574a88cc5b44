#pragma once
// Whether the target's file system can take a folder before any of it is copied.

#include <filesystem>

#include "core/error.h"

namespace qv {

// Refuses when what `source` holds beyond what `target` already holds (an
// earlier, partial copy) exceeds the free space where `target` goes. When
// the free space cannot be read the copy goes ahead and says so in the log.
[[nodiscard]] Status check_target_room(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace qv
