#pragma once

#include <filesystem>

#include "base/error.h"

namespace qv {

// `p` made absolute against the current folder, "." and ".." taken out and no
// trailing separator, links in the folders above it followed (not the last
// name): what the journal records must name the same folder to the next
// start, whichever folder that runs from and whichever way it was reached.
[[nodiscard]] Result<std::filesystem::path> full_path(const std::filesystem::path& p);

}  // namespace qv
