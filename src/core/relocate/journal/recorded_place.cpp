#include "core/relocate/journal/recorded_place.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// A record without a birth time or a volume id cannot tell a folder made
// again at the same inode number from its own.
bool proves_anything(const EntryIdentity& id) { return id.born != 0 || id.volume != 0; }

// The top folder on the same device as `at` (which stands): its mount point.
fs::path mount_point_of(fs::path at) {
    auto meta = platform().read_link_metadata(at);
    if (!meta) return at;
    while (at.has_parent_path() && at != at.parent_path()) {
        auto up = platform().read_link_metadata(at.parent_path());
        if (!up || up->device != meta->device) break;
        at = at.parent_path();
    }
    return at;
}

// Where the drive of a place that is not there was: the nearest folder above
// it that stands, no higher than the one that holds the target root. An empty
// one is what an unmounted drive leaves; another is on the drive itself.
std::optional<fs::path> drive_above(fs::path p) {
    const fs::path top = p.parent_path().parent_path().parent_path();
    while (p != top && !platform().read_link_metadata(p)) p = p.parent_path();
    if (!platform().read_link_metadata(p)) return std::nullopt;
    auto entries = platform().list_folder(p);
    if (entries && entries->empty()) return p;
    return mount_point_of(p);
}

}  // namespace

// A drive plugged in again comes back at another device number (another
// /dev/sdX) with the same id.
bool same_drive(const EntryIdentity& recorded, const EntryIdentity& now) {
    if (recorded.volume != 0 && now.volume != 0) return recorded.volume == now.volume;
    return recorded.volume == 0 && recorded.device == now.device;
}

namespace {

bool same_identity(const EntryIdentity& recorded, const EntryIdentity& now) {
    return same_drive(recorded, now) && recorded.inode == now.inode && recorded.inode_high == now.inode_high &&
           recorded.born == now.born;
}

}  // namespace

PlaceMatch match_place(const std::optional<EntryIdentity>& recorded, const fs::path& place) {
    const auto now = folder_identity(place);
    if (!now) return PlaceMatch::absent;
    if (!recorded || !proves_anything(*recorded)) return PlaceMatch::unproved;
    return same_identity(*recorded, *now) ? PlaceMatch::same : PlaceMatch::other;
}

Status refuse_unless_recorded(const std::optional<EntryIdentity>& recorded, const fs::path& place,
                              const fs::path& target, const fs::path& source) {
    const PlaceMatch match = match_place(recorded, place);
    if (may_use(match)) return {};
    log_line(fmt::format("the target is not the recorded folder {}", path_text(place)));
    return fail(place_refusal_text(match, target, source));
}

fs::path drive_of(const fs::path& place) {
    if (place.has_root_name()) return place.root_name() / place.root_directory();
    if (platform().read_link_metadata(place)) return mount_point_of(place);
    // Not there: its drive is away, or the folder was removed from it.
    return drive_above(place).value_or(place.parent_path().parent_path());
}

Message other_drive_text(const fs::path& target, const fs::path& source) {
    return say("现在位于 {} 的磁盘不是 {} 迁移时所用的磁盘：请连接那块磁盘后再试",
               {path_text(drive_of(target)), path_text(source.filename())});
}

Message absent_drive_text(const fs::path& target, const fs::path& source) {
    return say("{} 迁移到的 {} 不在（所在磁盘 {} 可能未连接）：请连接那块磁盘后再试",
               {path_text(source.filename()), path_text(target), path_text(drive_of(target))});
}

Message place_refusal_text(PlaceMatch m, const fs::path& target, const fs::path& source) {
    if (m == PlaceMatch::other) return other_drive_text(target, source);
    if (m == PlaceMatch::absent) return absent_drive_text(target, source);
    return {};
}

}  // namespace qv
