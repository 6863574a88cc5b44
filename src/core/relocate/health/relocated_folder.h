#pragma once
// A relocated folder as a value: where it was, where its data lives and how
// it stands. Small, so the events that carry it need nothing else.

#include <cstdint>
#include <filesystem>

namespace qv {

enum class FolderHealth {
    healthy,         // the link stands and leads to the target
    target_missing,  // the target is not there (its drive not connected?)
    link_missing,    // nothing at the old place
    link_replaced,   // a real folder at the old place (a program made it anew)
    link_elsewhere,  // a file, or a link that leads somewhere else
    partly_moved,    // some subfolders are links to the target, the folder itself is not
    other_drive,     // the target's place holds another folder: another drive at that letter or mount point
    interrupted,     // the move stopped before its link stood: the data is in the backup the record names
};

struct RelocatedFolder {
    std::filesystem::path link;    // the old place
    std::filesystem::path target;  // where the data lives
    std::uint64_t size = 0;        // 0 when the target is not there
    FolderHealth health = FolderHealth::healthy;
    // interrupted: the backup that holds the folder's data until the next start.
    std::filesystem::path backup{};
};

}  // namespace qv
