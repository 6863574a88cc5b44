#pragma once

#include <filesystem>

#include "core/error.h"

namespace qv {

// Like the platform's delete_tree (links inside are removed as links, a link
// given as `path` is removed itself), but folders are emptied in parallel.
// Goes on past failures and returns the first one, naming the entry that stayed.
[[nodiscard]] Status delete_tree_parallel(const std::filesystem::path& path);

}  // namespace qv
