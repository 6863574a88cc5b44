#pragma once
// Names that differ only in letter case: one entry on a target that folds
// case (FAT, exFAT, NTFS as Windows mounts it, every Windows target), so a
// folder holding `Cache` and `cache` cannot be moved there whole.

#include <filesystem>
#include <optional>
#include <utility>

#include "base/error.h"

namespace qv {

// Whether names in the existing folder `folder` that differ only in case
// reach one entry: found by a probe file made and removed there. Nothing
// when no probe can be made.
std::optional<bool> folds_case(const std::filesystem::path& folder);

// The first two entries of one folder below `source` whose names differ only
// in (ASCII) letter case, as full paths; links are not followed.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> case_clash(const std::filesystem::path& source);

// Before the first byte: a target that folds case refuses a folder holding
// such names, naming both.
[[nodiscard]] Status refuse_case_clash(const std::filesystem::path& source, const std::filesystem::path& target_folder);

}  // namespace qv
