#pragma once

#include <filesystem>

#include "core/error.h"

namespace qv {

// `p` made absolute against the current folder, "." and ".." taken out and no
// trailing separator: what the journal records must name the same folder to
// the next start, whichever folder that runs from.
[[nodiscard]] Result<std::filesystem::path> full_path(const std::filesystem::path& p);

}  // namespace qv
