#include "core/copy/copy_entries.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/log/log.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t owner_all = 0700;

// Set-user and set-group bits are not carried over: the copy has a new owner.
constexpr std::uint32_t carried_mode(std::uint32_t source_mode) { return source_mode & 0777; }

const char* what_stands(const Metadata& there) {
    switch (there.type) {
        case EntryType::directory: return "文件夹";
        case EntryType::file: return "文件";
        case EntryType::link: return "链接";
        default: return "特殊文件";
    }
}

// An earlier copy left something at the destination that this entry cannot replace.
Error occupied(const Error& cause, const fs::path& source, const fs::path& destination, const Metadata& there) {
    return cause.wrap(fmt::format("复制失败: {}（目标位置已有{}: {}）", path_text(source), what_stands(there),
                                  path_text(destination)));
}

Result<std::shared_ptr<Folder>> shared(Result<std::unique_ptr<Folder>> opened) {
    if (!opened) return fail(opened.error());
    return std::shared_ptr<Folder>(std::move(*opened));
}

// Makes the folder `name` new, or finds an earlier copy's folder there.
Result<bool> make_or_find_folder(Folder& parent, const fs::path& source, const fs::path& destination,
                                 std::uint32_t working_mode) {
    const fs::path name = destination.filename();
    auto made = parent.make_folder(name, working_mode);
    if (made) return true;
    auto existing = parent.read_metadata(name);
    if (!existing) return fail(made.error());
    if (existing->is_directory()) return false;
    if (!existing->is_link()) return fail(occupied(made.error(), source, destination, *existing));
    // A link would lead the copy outside the tree: a folder takes its place.
    if (auto removed = parent.remove_entry(name); !removed) return fail(removed.error());
    if (auto again = parent.make_folder(name, working_mode); !again) return fail(again.error());
    return true;
}

// Clears the destination for a link or pipe: what an earlier copy left there
// goes, a folder only when it is empty.
Status make_way(Folder& folder, const fs::path& source, const fs::path& destination) {
    const fs::path name = destination.filename();
    auto existing = folder.read_metadata(name);
    if (!existing) return {};
    Status removed = existing->is_directory() ? folder.remove_folder(name) : folder.remove_entry(name);
    if (!removed) return fail(occupied(removed.error(), source, destination, *existing));
    return {};
}

Status copy_link(const OpenFolders& here, const fs::path& source, const fs::path& destination, bool fresh) {
    const fs::path name = destination.filename();
    auto target = here.source->read_link(name);
    if (!target) return fail(copy_failure(target.error(), source));
    log_line(fmt::format("copy symlink entry={} target={}", path_text(source), path_text(*target)));
    if (!fresh) {
        if (auto old = here.destination->read_link(name); old && *old == *target) return {};
        // A link that leads to the very folder at the destination (one that an
        // earlier child-link fallback put in the source) has nothing to copy.
        if (same_entry(source, destination) && !is_link_entry(destination)) return {};
        if (auto cleared = make_way(*here.destination, source, destination); !cleared) return cleared;
    }
    // A junction stays a junction: a symbolic link needs a privilege most users lack.
    auto listed = here.source->read_metadata(name);
    const bool junction = listed && listed->junction;
    Status made = junction ? here.destination->create_junction(name, *target)
                           : here.destination->create_symlink(name, *target);
    if (!made) return fail(copy_failure(made.error(), source));
    return {};
}

Status copy_pipe(const OpenFolders& here, const fs::path& source, const fs::path& destination, bool fresh) {
    const fs::path name = destination.filename();
    // Read here: a fresh folder's listing carries types alone.
    auto listed = here.source->read_metadata(name);
    if (!listed) return fail(copy_failure(listed.error(), source));
    const std::uint32_t mode = listed->permissions;
    if (!fresh) {
        auto existing = here.destination->read_metadata(name);
        if (existing && existing->type == EntryType::pipe && existing->permissions == carried_mode(mode)) return {};
        if (auto cleared = make_way(*here.destination, source, destination); !cleared) return cleared;
    }
    if (auto made = here.destination->make_pipe(name, carried_mode(mode)); !made)
        return fail(copy_failure(made.error(), source));
    return {};
}

// An empty folder made before the copy (the staging folder) is as fresh as one it makes.
bool holds_nothing(Folder& folder) {
    auto entries = folder.list_types();
    return entries && entries->empty();
}

}  // namespace

Result<OpenFolders> top_parents(const fs::path& destination) {
    const fs::path parent = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    if (auto made = platform().make_folder_tree(parent); !made) return fail(made.error());
    auto opened = shared(platform().open_folder(parent));
    if (!opened) return fail(opened.error());
    return OpenFolders{nullptr, std::move(*opened)};
}

Result<EnteredFolder> enter_folder(const OpenFolders& parents, const fs::path& source, const fs::path& destination,
                                   WalkNotes& notes) {
    auto from = shared(parents.source ? parents.source->open_folder(source.filename()) : platform().open_folder(source));
    if (!from) return fail(from.error());
    auto opened = (*from)->metadata();
    if (!opened) return fail(opened.error());
    const std::uint32_t final_mode = carried_mode(opened->permissions);
    const std::uint32_t working_mode = final_mode | owner_all;
    auto fresh = make_or_find_folder(*parents.destination, source, destination, working_mode);
    if (!fresh) return fail(fresh.error());
    auto to = shared(parents.destination->open_folder(destination.filename()));
    if (!to) return fail(to.error());
    // An existing folder may have any mode. A file system without modes is no reason to fail.
    if (!*fresh) (void)(*to)->set_permissions(working_mode);
    if (working_mode != final_mode) notes.deferred_modes.push_back({destination, final_mode});
    notes.folder_times.push_back({destination, opened->modified});
    return EnteredFolder{{std::move(*from), *to}, *fresh || holds_nothing(**to)};
}

Result<std::vector<DirEntry>> list_source(const EnteredFolder& folder) {
    if (!folder.fresh) return folder.here.source->list();
    auto typed = folder.here.source->list_types();
    if (!typed) return fail(typed.error());
    std::vector<DirEntry> entries;
    entries.reserve(typed->size());
    for (DirType& entry : *typed) {
        if (!entry.type) {
            entries.push_back({std::move(entry.name), fail(entry.type.error())});
            continue;
        }
        Metadata meta;
        meta.type = *entry.type;
        entries.push_back({std::move(entry.name), meta});
    }
    return entries;
}

void finish_folders(const WalkNotes& notes) {
    // Each entry written into a folder moved its time; a child's time set
    // moves nothing of its parent's.
    for (const FolderTime& t : notes.folder_times) (void)platform().set_entry_modified(t.folder, t.modified);
    // Children before their parents: a parent without search rights would bar the way.
    for (auto it = notes.deferred_modes.rbegin(); it != notes.deferred_modes.rend(); ++it)
        (void)platform().set_permissions(it->folder, it->mode);
}

Status copy_non_file(const OpenFolders& here, const fs::path& source, const fs::path& destination,
                     const Metadata& listed, bool destination_fresh, WalkNotes& notes) {
    if (listed.is_link()) {
        if (auto copied = copy_link(here, source, destination, destination_fresh); !copied) return copied;
        // Read here: a fresh folder's listing carries types alone. A link kept
        // as the folder it leads to (see copy_link) keeps that folder's time.
        auto own = here.source->read_metadata(destination.filename());
        if (own && is_link_entry(destination)) (void)platform().set_entry_modified(destination, own->modified);
        return {};
    }
    if (listed.type == EntryType::pipe) return copy_pipe(here, source, destination, destination_fresh);
    // Sockets and devices hold no data and cannot be made by a user: logged and left out.
    log_line(fmt::format("skip special entry={}", path_text(source)));
    ++notes.skipped_specials;
    return {};
}

}  // namespace qv
