#pragma once
// The folders that live under a target root with a link at their old place:
// those the journal lists (whatever state they are in now; a move that
// stopped with the data in its backup too), links in the two
// roots that lead to a folder of their own name under a kind root (moves
// made before the journal), and folders of the roots whose subfolders alone
// were linked (a move that fell back to linking children).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/relocate/health/relocated_folder.h"

namespace qv {

// Where the moved part of a half-moved folder lives; nothing for any other
// folder. With `dangling_too`, also a child link whose data is not there now
// (a drive not connected, a copy deleted by hand).
[[nodiscard]] std::optional<std::filesystem::path> partly_moved_target(const std::filesystem::path& folder,
                                                                       bool dangling_too = false);

// In the journal's order, then the roots' links and half-moved folders by
// name; each old place once. Checks each one's health and walks each target
// for its size: run it on a worker.
std::vector<RelocatedFolder> list_relocated();

}  // namespace qv
