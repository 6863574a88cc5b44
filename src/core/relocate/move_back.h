#pragma once
// Returning a relocated folder to its old place: the target comes back
// beside the link (a rename on the same file system, else a copy), is
// swapped in for the link with the rules of the forward move, is put on the
// disk, and only then is the copy under the target root deleted.

#include <filesystem>

#include "core/error.h"
#include "core/relocate/move_road.h"
#include "core/relocate/move_roads.h"

namespace qv {

// The folder a link at `link` leads to, when the link is one this program
// left: the journal lists it, or (a move made before the journal) it leads
// to the folder of the same name under a "Local" or "Roaming" kind root.
[[nodiscard]] Result<std::filesystem::path> our_link_target(const std::filesystem::path& link);

// rename or staged_copy: how the data came back.
[[nodiscard]] Result<MoveRoad> move_back(const std::filesystem::path& link, const CopySettings& copy);

}  // namespace qv
