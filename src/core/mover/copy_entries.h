#pragma once
// Folders and links of a tree copy: shared by the sequential copy and the
// walker of the parallel copy.

#include <cstdint>
#include <filesystem>

#include "core/error.h"
#include "core/mover/copy_rules.h"

namespace qv {

// A destination folder ready to receive entries.
struct PreparedFolder {
    bool fresh = false;  // created by this copy: nothing inside it yet
    // The source's mode would lock the owner out while the folder is filled:
    // the owner keeps rwx until `set_final_mode`.
    bool mode_deferred = false;
};

// Creates the folder (a link in its place is replaced by a folder; missing
// parents are created) and gives it the source folder's mode. Group and other
// bits never exceed the source's, not even while the folder is filled.
[[nodiscard]] Result<PreparedFolder> prepare_folder(const std::filesystem::path& destination,
                                                    std::uint32_t source_mode);
// The source's mode, once the folder is complete (needed where `mode_deferred`).
// Errors are ignored.
void set_final_mode(const std::filesystem::path& destination, std::uint32_t source_mode);

// Opens the folders `source` and `destination`: by name in `parents` where
// those are open (a link in their place is refused), else by full path. The
// source must open; a destination that does not is left empty, so its files
// are created by full path and fail there with their own error.
[[nodiscard]] Result<OpenFolders> open_folders(const OpenFolders& parents, const std::filesystem::path& source,
                                               const std::filesystem::path& destination);

// Recreates a link as a link with the same target text; never follows it.
// A link already there with that text is kept.
[[nodiscard]] Status copy_link(const std::filesystem::path& source, const std::filesystem::path& destination,
                               bool destination_absent);

// Sockets, pipes and devices hold no data and a pipe would block the read: logged and left out.
void skip_special(const std::filesystem::path& source);

}  // namespace qv
