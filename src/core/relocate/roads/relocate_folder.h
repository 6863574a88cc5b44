#pragma once
// One folder's move: the checks, the journal record, the road that fits,
// the link; the steps the map in move.h lists under relocate_folder_reporting.

#include <filesystem>

#include "base/error.h"
#include "core/relocate/roads/move_road.h"

namespace qv {

// The checks relocate_folder_reporting makes before its first write (and the
// room for a copy), with nothing written: a dry run. Refusals are marked refused.
[[nodiscard]] Status check_relocation(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                                      const CopySettings& copy);
// One folder moved and linked, telling what it did; `copy.verify` as place_junction takes it.
[[nodiscard]] Result<MoveOutcome> relocate_folder_reporting(const std::filesystem::path& source,
                                                            const std::filesystem::path& kind_root,
                                                            const CopySettings& copy);

}  // namespace qv
