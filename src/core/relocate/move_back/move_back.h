#pragma once
// Returning a relocated folder to its old place: the target comes back
// beside the link (a rename on the same file system, else a copy), is
// swapped in for the link with the rules of the forward move, is put on the
// disk, and only then is the copy under the target root deleted.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/move_roads.h"

namespace qv {

// The folder a link at `link` leads to, when the link is one this program
// left: the journal lists it, or (a move made before the journal) it leads
// to the folder of the same name under a "Local" or "Roaming" kind root.
[[nodiscard]] Result<std::filesystem::path> our_link_target(const std::filesystem::path& link);

// How the data came back (rename or staged_copy), and the target copy that
// could not be deleted, with why (`backup_kept`: listed, each start tries again).
[[nodiscard]] Result<MoveOutcome> move_back(const std::filesystem::path& link, const CopySettings& copy);

// What the user is told of a folder moved back whose target copy stayed.
inline constexpr std::string_view target_kept_text = "{} 已迁回，但目标位置的副本未能删除，每次启动时会再试: {}";

}  // namespace qv
