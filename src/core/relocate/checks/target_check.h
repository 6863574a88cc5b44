#pragma once
// What the window knows about the target root before a move: where it is,
// how much room it has, and whether moving the ticked folders there would
// free anything.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/folder.h"
#include "core/relocate/checks/target_drive.h"
#include "platform/platform.h"

namespace qv {

struct TargetReport {
    bool relative = false;       // not a full path: refused
    bool exists = false;         // the target root itself is there (else it will be created)
    std::optional<VolumeInfo> volume;  // of the target or its nearest existing parent
    bool same_file_system = false;     // a ticked folder lives on the target's file system
    bool open_to_others = false;       // the existing target root lets other local accounts in
    std::uint64_t ticked_bytes = 0;
    std::uint64_t ticked_allocated = 0;  // what the ticked files hold on disk: what a move frees
    std::size_t ticked_count = 0;
    // Read-only, or a system folder: nothing can be made there.
    bool cannot_write = false;
    // What the drive's file system and kind mean for the move, refusals first.
    std::vector<DriveNote> drive;

    // The move would run out of room.
    bool too_small() const { return volume && !cannot_write && ticked_bytes > volume->free_bytes; }
    // A note refuses the move.
    bool refused() const;
    // A move may start: it would free space and fit.
    bool usable() const { return !relative && !same_file_system && !too_small() && !refused(); }
};

TargetReport check_target(const std::filesystem::path& target_root, const std::vector<FolderItem>& ticked);

// Why the target cannot take the ticked folders, in the current language;
// nothing when it can.
std::optional<Message> target_refusal(const TargetReport& report);

}  // namespace qv
