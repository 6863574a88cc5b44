#pragma once

#include <filesystem>

#include "base/error.h"

namespace qv {

// A link at `link` (which must not exist) that leads to `target`, read back
// from the disk before it counts as made.
[[nodiscard]] Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target);

// The link could be made between these two paths as they are: checked before
// a move writes anything, not after the whole copy.
[[nodiscard]] Status check_link_can_be_made(const std::filesystem::path& link, const std::filesystem::path& target);

// The entry at `link` is a link and leads to `target` itself (same file identity).
[[nodiscard]] Status check_link_leads_to(const std::filesystem::path& link, const std::filesystem::path& target);

}  // namespace qv
