/*
 * Builds the report on a target root for the ticked folders and turns it into the one refusal to
 * show. The ticked totals are summed first, so they are filled in even when a network or relative
 * path ends the checks early. The remaining facts come from the nearest existing folder, because
 * the target root itself may not have been made yet.
 */
#include "core/relocate/checks/target_check.h"

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/checks/target_drive.h"
#include "core/relocate/checks/check_texts.h"

namespace qv {

namespace {

// What the drive cannot do, then each ticked folder's file it cannot hold.
std::vector<DriveNote> notes_for(const VolumeInfo& volume, const std::vector<FolderItem>& ticked) {
    auto notes = drive_notes(volume);
    for (const auto& item : ticked)
        if (auto note = large_file_note(volume, item.facts.largest_file, item.facts.largest_size))
            notes.push_back(std::move(*note));
    return notes;
}

}  // namespace

bool TargetReport::refused() const {
    for (const auto& note : drive)
        if (note.refused) return true;
    return false;
}

TargetReport check_target(const std::filesystem::path& target_root, const std::vector<FolderItem>& ticked) {
    TargetReport r;
    for (const auto& item : ticked) {
        r.ticked_bytes += item.size;
        r.ticked_allocated += item.facts.allocated;
    }
    r.ticked_count = ticked.size();
    // Asked before the relative-path check, which could otherwise claim a network path on Windows
    // and give the wrong reason.
    if (auto network = network_path_note(target_root)) {
        r.drive.push_back(std::move(*network));
        return r;
    }
    if (target_root.empty() || target_root.is_relative()) {
        r.relative = true;
        return r;
    }
    auto found = nearest_existing_folder(target_root);
    if (!found) return r;
    // With `/mnt/data` present but `/mnt/data/AppData` missing, the nearest folder is `/mnt/data`,
    // so `exists` is false while the volume facts still apply.
    r.exists = *found == target_root;
    // What is moved in keeps the target's access rules where the program did not make the folders.
    if (auto open = r.exists ? platform().lets_others_in(target_root) : Result<bool>(false)) r.open_to_others = *open;
    if (auto volume = platform().volume_info(*found)) {
        r.cannot_write = cannot_write(*volume);
        r.drive = notes_for(*volume, ticked);
        r.volume = std::move(*volume);
    }
    auto where = platform().read_metadata(*found);
    for (const auto& item : ticked) {
        auto meta = platform().read_metadata(item.path);
        // One ticked folder on the target's device is enough to set this. Metadata that cannot be
        // read counts as no match.
        if (meta && where && meta->device == where->device) r.same_file_system = true;
    }
    return r;
}

// Gives only the first reason that applies; lack of room comes last, after the reasons that
// freeing space would not cure.
std::optional<Message> target_refusal(const TargetReport& t) {
    if (t.relative) return say(check_text::target_relative);
    if (t.same_file_system) return say(check_text::target_same_fs);
    for (const auto& note : t.drive)
        if (note.refused) return note.text;
    if (t.too_small()) return say(check_text::target_too_small, {format_size(t.ticked_bytes)});
    return std::nullopt;
}

}  // namespace qv
