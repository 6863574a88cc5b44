#include "core/relocate/recorded_place.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/relocate/journal.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// A record without a birth time or a volume id cannot tell a folder made
// again at the same inode number from its own.
bool proves_anything(const EntryIdentity& id) { return id.born != 0 || id.volume != 0; }

// The fields the record knows must all agree; a volume id it never had is not asked.
bool same_identity(const EntryIdentity& recorded, const EntryIdentity& now) {
    if (recorded.volume != 0 && recorded.volume != now.volume) return false;
    return recorded.device == now.device && recorded.inode == now.inode && recorded.inode_high == now.inode_high &&
           recorded.born == now.born;
}

}  // namespace

PlaceMatch match_place(const std::optional<EntryIdentity>& recorded, const fs::path& place) {
    const auto now = folder_identity(place);
    if (!now) return PlaceMatch::absent;
    if (!recorded || !proves_anything(*recorded)) return PlaceMatch::unproved;
    return same_identity(*recorded, *now) ? PlaceMatch::same : PlaceMatch::other;
}

fs::path drive_of(const fs::path& place) {
    if (place.has_root_name()) return place.root_name() / place.root_directory();
    // Not there: its drive is away, and where it was mounted is not known
    // from here; the target root says enough.
    auto meta = platform().read_link_metadata(place);
    if (!meta) return place.parent_path().parent_path();
    // Up from the place while the parent is on the same device: the top one is the mount point.
    fs::path at = place;
    while (at.has_parent_path() && at != at.parent_path()) {
        auto up = platform().read_link_metadata(at.parent_path());
        if (!up || up->device != meta->device) break;
        at = at.parent_path();
    }
    return at;
}

std::string other_drive_text(const fs::path& target, const fs::path& source) {
    return fmt::format(fmt::runtime(tr("现在位于 {} 的磁盘不是 {} 迁移时所用的磁盘：请连接那块磁盘后再试")),
                       path_text(drive_of(target)), path_text(source.filename()));
}

std::string absent_drive_text(const fs::path& target, const fs::path& source) {
    return fmt::format(fmt::runtime(tr("{} 迁移到的 {} 不在（所在磁盘 {} 可能未连接）：请连接那块磁盘后再试")),
                       path_text(source.filename()), path_text(target), path_text(drive_of(target)));
}

std::string place_refusal_text(PlaceMatch m, const fs::path& target, const fs::path& source) {
    if (m == PlaceMatch::other) return other_drive_text(target, source);
    if (m == PlaceMatch::absent) return absent_drive_text(target, source);
    return {};
}

}  // namespace qv
