#pragma once
// The "{}.partial" folder a copy is made in, beside the target. A marker file
// beside it says that this program made it, and for which folder: only then
// is a leftover ever deleted without asking.

#include <filesystem>
#include <string>

#include "base/error.h"

namespace qv {

class StagingFolder {
public:
    // Named after `owner`'s last component, in `beside`; the marker names `owner`.
    StagingFolder(const std::filesystem::path& beside, const std::filesystem::path& owner);

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& marker() const { return marker_; }

    // A leftover of an earlier run is deleted when it is ours; anything else
    // at that name stops the move and is left alone.
    [[nodiscard]] Status clear_leftover() const;
    // The marker first, then the folder: no moment where ours is unmarked.
    [[nodiscard]] Status create() const;
    // Ours from an earlier attempt: kept, for the copy to carry on in it.
    // Otherwise made as `create` makes it.
    [[nodiscard]] Status resume_or_create() const;
    // The marker alone, before a folder is renamed into the staging name.
    [[nodiscard]] Status mark() const;
    // Something stands at the staging name and the marker says it is ours.
    bool holds_ours() const;
    // The marker names this folder (whether or not the staging name holds anything).
    bool marked() const;
    // After a failed or cancelled copy.
    void discard() const;
    // Once the folder has its final name, it is no longer a staging folder.
    void release() const;

private:
    std::filesystem::path path_;
    std::filesystem::path marker_;
    std::string marker_text_;
};

// `path` is a "{}.partial" folder whose marker says this program made it
// (for the folder beside it of the name without ".partial"): not a user's folder.
bool is_our_staging(const std::filesystem::path& path);

}  // namespace qv
