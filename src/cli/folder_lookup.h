#pragma once
// The folders a command line names: a first-level folder of the two roots
// by its name or full path (to move), or a relocated folder by the name or
// full path of its old place (to move back or repair).

#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/folder.h"
#include "core/relocate/health/relocated_list.h"
#include "core/scanner/roots.h"

namespace qv {

// A word with a separator in it, or a full path, names a path; else a name.
bool names_a_path(std::string_view word);

// A real folder (not a link) of one root, measured as a scan would. A name
// found in both roots is refused: only its path says which one is meant.
[[nodiscard]] Result<FolderItem> find_root_folder(std::string_view word, const ScanRoots& roots);

// Every word's folder, in order; the first that cannot be found, or one
// named twice, refuses them all.
[[nodiscard]] Result<std::vector<FolderItem>> find_root_folders(std::span<const std::string> words,
                                                                const ScanRoots& roots);

// A relocated folder of `listed` by the last name or full path of its old place.
[[nodiscard]] Result<RelocatedFolder> find_relocated(std::string_view word, std::span<const RelocatedFolder> listed);

}  // namespace qv
