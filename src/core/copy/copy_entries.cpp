#include "core/copy/copy_entries.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/copy/entry_extras.h"
#include "core/log/log.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t owner_all = 0700;

// Every bit, set-user, set-group and sticky included: a shared folder keeps
// its delete protection and a set-group folder hands its group on.
constexpr std::uint32_t carried_mode(std::uint32_t source_mode) { return source_mode & 07777; }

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
    return cause.wrap(say("复制失败: {}（目标位置已有{}: {}）", {path_text(source), say(what_stands(there)), path_text(destination)}));
}

Result<std::shared_ptr<Folder>> shared(Result<std::unique_ptr<Folder>> opened) {
    QV_TRY(opened);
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
    QV_TRY(parent.remove_entry(name));
    QV_TRY(parent.make_folder(name, working_mode));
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
    if (!target) return fail(copy_failure(source_failure(target.error()), source));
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

Status copy_pipe(const OpenFolders& here, const fs::path& source, const fs::path& destination, bool fresh,
                 CopyTally& tally) {
    const fs::path name = destination.filename();
    // Read here: a fresh folder's listing carries types alone.
    auto listed = here.source->read_metadata(name);
    if (!listed) return fail(copy_failure(source_failure(listed.error()), source));
    const std::uint32_t mode = listed->permissions;
    if (!fresh) {
        auto existing = here.destination->read_metadata(name);
        const bool kept = existing && existing->type == EntryType::pipe && existing->permissions == carried_mode(mode);
        if (!kept) {
            if (auto cleared = make_way(*here.destination, source, destination); !cleared) return cleared;
            fresh = true;
        }
    }
    if (fresh) {
        if (auto made = here.destination->make_pipe(name, carried_mode(mode)); !made)
            return fail(copy_failure(made.error(), source));
    }
    keep_entry_extras(*here.source, *here.destination, name, *listed, tally, [&] { return destination; });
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
    QV_TRY(platform().make_folder_tree(parent));
    auto opened = shared(platform().open_folder(parent));
    QV_TRY(opened);
    return OpenFolders{nullptr, std::move(*opened)};
}

namespace {

// The destination folder gets the source's owner, mode bits and attributes
// before anything is made in it; a default ACL waits (see finish_folders).
// A file system without owners, modes or attributes is no reason to fail:
// what it refuses is counted.
void keep_folder_extras(Folder& from, Folder& to, const Metadata& source, const fs::path& destination,
                        std::uint32_t working_mode, bool fresh, WalkNotes& notes) {
    const Owner owner{source.owner, source.group};
    if (platform().creator()) {
        auto made = to.metadata();
        if (!made || Owner{made->owner, made->group} != owner)
            notes.tally->unless_given(to.set_owner(owner), refused_owner, destination);
    }
    // A new folder's set-group bit comes from its parent, not from the mode asked for.
    if (!fresh || (working_mode & 07000))
        notes.tally->unless_given(to.set_permissions(working_mode), refused_mode, destination);
    auto attributes = from.attributes();
    if (!attributes) return;
    std::erase_if(*attributes, [&](const Attribute& a) {
        if (!is_default_acl(a)) return false;
        notes.deferred_acls.push_back({destination, a});
        return true;
    });
    carry_attributes(*notes.tally, attributes, [&](const Attribute& a) { return to.set_attribute(a); },
                     [&] { return destination; });
}

}  // namespace

CopyTask file_task(const EnteredFolder& here, OpenFolders folders, fs::path name, const DirEntry& entry) {
    CopyTask task = make_copy_task_in(std::move(folders), std::move(name), *entry.meta, here.fresh);
    task.new_owner = here.new_owner;
    return task;
}

Status unless_vanished(Status entry, CopyTally& tally, const fs::path& source) {
    if (entry || !is_vanished(entry.error())) return entry;
    tally.vanished(source);
    return {};
}

Result<EnteredFolder> enter_folder(const OpenFolders& parents, const fs::path& source, const fs::path& destination,
                                   WalkNotes& notes) {
    auto from = shared(parents.source ? parents.source->open_folder(source.filename()) : platform().open_folder(source));
    if (!from) return fail(source_failure(from.error()));
    auto opened = (*from)->metadata();
    QV_TRY(opened);
    const std::uint32_t final_mode = carried_mode(opened->permissions);
    const std::uint32_t working_mode = final_mode | owner_all;
    auto fresh = make_or_find_folder(*parents.destination, source, destination, working_mode);
    QV_TRY(fresh);
    auto to = shared(parents.destination->open_folder(destination.filename()));
    QV_TRY(to);
    keep_folder_extras(**from, **to, *opened, destination, working_mode, *fresh, notes);
    if (working_mode != final_mode) notes.deferred_modes.push_back({destination, final_mode});
    if (notes.folder_times.empty()) notes.top = TopFolder{destination, *opened};
    notes.folder_times.push_back({destination, opened->accessed, opened->modified});
    return EnteredFolder{{std::move(*from), *to}, *fresh || holds_nothing(**to),
                         new_entry_owner(final_mode, opened->group)};
}

Result<std::vector<DirEntry>> list_source(const EnteredFolder& folder) {
    if (!folder.fresh) return folder.here.source->list();
    auto typed = folder.here.source->list_types();
    QV_TRY(typed);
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

namespace {

// A target may take an owner, mode or time without keeping it (FAT rounds
// times, exFAT gives every file one mode): the top folder, read back once
// it is finished, tells. Its own refusals were counted already.
void count_not_kept(const WalkNotes& notes) {
    if (!notes.top) return;
    auto kept = platform().read_link_metadata(notes.top->destination);
    if (!kept) return;
    const Metadata& given = notes.top->source;
    const RefusedKinds refused = notes.tally->refused_kinds();
    const Error not_kept("taken, but read back otherwise");
    const fs::path& at = notes.top->destination;
    if (platform().creator() && Owner{kept->owner, kept->group} != Owner{given.owner, given.group})
        notes.tally->refused(refused_owner, not_kept, at);
    if (kept->permissions != carried_mode(given.permissions)) notes.tally->refused(refused_mode, not_kept, at);
    // Where folders keep no times at all, files may still keep theirs.
    if (!refused.contains(refused_folder_times) && kept->modified != given.modified) {
        notes.tally->refused(refused_folder_times, not_kept, at);
        notes.tally->refused(refused_times, not_kept, at);
    }
}

}  // namespace

Status finish_folders(const WalkNotes& notes) {
    // A link is a new entry of its folder: made before the folder's time is set.
    if (auto linked = link_later_names(*notes.tally); !linked) return linked;
    for (const DeferredAcl& d : notes.deferred_acls) {
        auto folder = platform().open_folder(d.folder);
        Status given = folder ? (*folder)->set_attribute(d.acl) : Status(fail(folder.error()));
        if (!given) notes.tally->attribute_refused(d.acl.name, given.error(), d.folder);
    }
    // Each entry written into a folder moved its time; a child's time set
    // moves nothing of its parent's.
    for (const FolderTime& t : notes.folder_times)
        notes.tally->unless_given(platform().set_entry_times(t.folder, t.accessed, t.modified), refused_folder_times,
                                  t.folder);
    // Children before their parents: a parent without search rights would bar the way.
    for (auto it = notes.deferred_modes.rbegin(); it != notes.deferred_modes.rend(); ++it)
        notes.tally->unless_given(platform().set_permissions(it->folder, it->mode), refused_mode, it->folder);
    count_not_kept(notes);
    return {};
}

Status copy_non_file(const OpenFolders& here, const fs::path& source, const fs::path& destination,
                     const Metadata& listed, bool destination_fresh, WalkNotes& notes) {
    if (listed.is_link()) {
        if (auto copied = copy_link(here, source, destination, destination_fresh); !copied) return copied;
        // Read here: a fresh folder's listing carries types alone. A link kept
        // as the folder it leads to (see copy_link) keeps that folder's time.
        auto own = here.source->read_metadata(destination.filename());
        if (own && is_link_entry(destination))
            keep_entry_extras(*here.source, *here.destination, destination.filename(), *own, *notes.tally,
                              [&] { return destination; });
        return {};
    }
    if (listed.type == EntryType::pipe)
        return copy_pipe(here, source, destination, destination_fresh, *notes.tally);
    // Sockets and devices hold no data and cannot be made by a user: logged and left out.
    log_line(fmt::format("skip special entry={}", path_text(source)));
    ++notes.skipped_specials;
    return {};
}

}  // namespace qv
