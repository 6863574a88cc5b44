#include "core/relocate/health/relocated_list.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/fs_checks.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/move_back/move_back.h"
#include "core/scanner/roots.h"
#include "core/scanner/scan.h"
#include "base/utf8_text.h"
#include "platform/platform.h"
#include "core/relocate/health/folder_health.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

struct RootEntries {
    std::vector<fs::path> links;
    std::vector<fs::path> folders;
};

RootEntries root_entries() {
    RootEntries out;
    auto roots = read_scan_roots();
    if (!roots) return out;
    for (const auto& root : {roots->local, roots->roaming}) {
        const fs::path folder = path_from_utf8(root);
        auto entries = platform().list_folder(folder);
        if (!entries) continue;
        for (const auto& e : *entries) {
            if (!e.meta) continue;
            if (e.meta->is_link()) out.links.push_back(folder / e.name);
            else if (e.meta->is_directory()) out.folders.push_back(folder / e.name);
        }
    }
    std::sort(out.links.begin(), out.links.end());
    std::sort(out.folders.begin(), out.folders.end());
    return out;
}

// A subfolder linked by the child-link fallback: it leads to the subfolder of
// the same name in "<kind root>/<the folder's name>".
std::optional<fs::path> child_link_parent(const fs::path& folder, const fs::path& child, bool dangling_too) {
    auto text = platform().read_link(child);
    if (!text || !text->is_absolute() || text->filename() != child.filename()) return std::nullopt;
    const fs::path moved = text->parent_path();
    const fs::path kind = moved.parent_path().filename();
    if (moved.filename() != folder.filename() || (kind != "Local" && kind != "Roaming")) return std::nullopt;
    if (!dangling_too && !is_folder(*text)) return std::nullopt;
    return moved;
}

}  // namespace

std::optional<fs::path> partly_moved_target(const fs::path& folder, bool dangling_too) {
    auto entries = platform().list_folder(folder);
    if (!entries) return std::nullopt;
    for (const auto& e : *entries) {
        if (!e.meta || !e.meta->is_link()) continue;
        if (auto moved = child_link_parent(folder, folder / e.name, dangling_too)) return moved;
    }
    return std::nullopt;
}

namespace {

std::uint64_t size_if_there(const fs::path& target, FolderHealth health) {
    // Walked, not taken from the scan cache: the scan measures the folders
    // of the two roots and never a link, so the cache knows a relocated
    // folder only as it was before its move, if at all.
    const bool there = health != FolderHealth::target_missing && health != FolderHealth::other_drive &&
                       health != FolderHealth::interrupted;
    return there ? folder_size(target) : 0;
}

// A move that stopped between its backup and its link, the data in the
// backup: listed until the next start finishes or undoes it, so that no
// folder's data is where nothing the user sees names it.
bool held_in_backup(const JournalRecord& r) {
    if (r.direction != JournalDirection::out || r.backup.empty()) return false;
    if (r.step != JournalStep::backing_up && r.step != JournalStep::swapping) return false;
    return platform().read_link_metadata(r.backup).has_value() && !is_link_entry(r.source);
}

}  // namespace

std::vector<RelocatedFolder> list_relocated() {
    std::vector<RelocatedFolder> out;
    std::set<fs::path> seen;
    auto add = [&](const fs::path& link, const fs::path& target, FolderHealth health, const fs::path& backup = {}) {
        if (!seen.insert(link).second) return;
        out.push_back({link, target, size_if_there(target, health), health, backup});
    };
    // A folder with a record is judged by it alone, never again by its link's path below.
    std::set<fs::path> recorded;
    if (auto records = load_journal()) {
        for (const auto& stored : *records) {
            if (!stored.record) continue;
            const JournalRecord& r = *stored.record;
            recorded.insert(r.source);
            if (held_in_backup(r)) {
                add(r.source, r.target, FolderHealth::interrupted, r.backup);
            } else if (r.step == JournalStep::done) {
                const JournalRecord known = with_known_target(r);
                add(known.source, known.target, check_health(known.source, known.target, known.target_id));
            } else if (is_link_entry(r.source)) {
                // A move back under way or stopped: the data is still behind the link.
                add(r.source, r.target, check_health(r.source, r.target, r.target_id));
            }
        }
    }
    const RootEntries roots = root_entries();
    for (const auto& link : roots.links) {
        if (seen.contains(link) || recorded.contains(link)) continue;
        if (auto target = our_link_target(link)) add(link, *target, FolderHealth::healthy);
    }
    for (const auto& folder : roots.folders) {
        if (seen.contains(folder)) continue;
        if (auto moved = partly_moved_target(folder)) add(folder, *moved, FolderHealth::partly_moved);
    }
    return out;
}

}  // namespace qv
