#pragma once
// Whatever stands at a path, moved aside by a rename.

#include <cstdint>
#include <filesystem>

#include "base/error.h"

namespace qv {

// Moves whatever stands at `path` aside (beside it, by a rename) and names
// where it went; nothing is deleted.
[[nodiscard]] Result<std::filesystem::path> set_aside(const std::filesystem::path& path, std::uint64_t stamp);
// The same, retried while a program holds it a moment (Windows refuses the
// rename meanwhile), as a backup rename is; the last refusal otherwise.
[[nodiscard]] Result<std::filesystem::path> set_aside_retrying(const std::filesystem::path& path, std::uint64_t stamp);

}  // namespace qv
