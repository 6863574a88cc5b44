#pragma once
// What the target's drive can hold: its file system and kind decide what a
// move there would lose or refuse. Shared by the window's target panel and
// the move's first checks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/relocate/checks/known_folders.h"
#include "platform/platform.h"

namespace qv {

// FAT32 keeps files up to one byte less than this.
inline constexpr std::uint64_t fat32_file_limit = 4ull << 30;

// One thing to tell about a target drive; `refused`: no move may go there.
struct DriveNote {
    bool refused = false;
    Message text;
    bool operator==(const DriveNote&) const = default;
};

// Read-only, or a system file system (/proc, /sys...) no folder can be made in.
bool cannot_write(const VolumeInfo& volume);
bool is_fat32(const VolumeInfo& volume);
// FAT and exFAT: no links, no modes, times rounded.
bool keeps_no_links(const VolumeInfo& volume);

// What to tell about moving folders to a drive, refusals first. Space is
// not judged here.
std::vector<DriveNote> drive_notes(const VolumeInfo& volume, System system = this_system);
// The refusal for a folder whose largest file is `largest_size` at `largest_file`.
std::optional<DriveNote> large_file_note(const VolumeInfo& volume, const std::filesystem::path& largest_file,
                                         std::uint64_t largest_size);

// A target typed as a network path (`\\server\share\...`) on Windows: refused
// as a network share before any drive is asked (the C++ library there
// takes such a path for a relative one).
std::optional<DriveNote> network_path_note(const std::filesystem::path& target_root, System system = this_system);

// `p` itself or the nearest parent that exists as a folder, links followed.
std::optional<std::filesystem::path> nearest_existing_folder(std::filesystem::path p);

// Before anything is written: a drive no move may go to, a file in `source`
// the drive cannot hold, or two names in it that differ only in case on a
// drive that folds case, refuses the move.
[[nodiscard]] Status refuse_unfit_drive(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                                        System system = this_system);

}  // namespace qv
