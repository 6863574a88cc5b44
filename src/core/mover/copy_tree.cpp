// The sequential tree copy, with and without progress.

#include "core/mover/copy.h"
#include "core/mover/copy_entries.h"
#include "core/mover/copy_rules.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Declared ahead because copy_entry and copy_folder call each other, one level of the tree per
// round.
Status copy_folder(CopyContext& ctx, const OpenFolders& parents, const fs::path& source,
                   const fs::path& destination, std::uint32_t mode);

// Acts on the type the listing gave, without asking the disk again. destination_absent goes only
// to links and files; a folder finds out for itself in prepare_folder.
Status copy_entry(CopyContext& ctx, const OpenFolders& here, const fs::path& source, const fs::path& destination,
                  const Metadata& listed, bool destination_absent) {
    switch (listed.type) {
        case EntryType::link: return copy_link(source, destination, destination_absent);
        case EntryType::directory: return copy_folder(ctx, here, source, destination, listed.permissions);
        case EntryType::file:
            return copy_one_file(ctx, make_copy_task(source, destination, listed, destination_absent, here));
        // A skipped special entry counts as success, so the folder around it can still complete.
        case EntryType::other: skip_special(source); return {};
    }
    return {};
}

Status copy_folder(CopyContext& ctx, const OpenFolders& parents, const fs::path& source,
                   const fs::path& destination, std::uint32_t mode) {
    auto prepared = prepare_folder(destination, mode);
    if (!prepared) return fail(prepared.error());
    auto here = open_folders(parents, source, destination);
    if (!here) return fail(here.error());
    auto listing = here->source->list();
    if (!listing) return fail(listing.error());
    // The first failure ends the whole walk, as each level hands it up at once. What was copied by
    // then stays in the destination; clearing it is left to the caller.
    for (const DirEntry& entry : *listing) {
        ctx.wait_while_paused();
        // Asked after the pause, so a cancel given while paused takes effect before another entry
        // is copied.
        if (ctx.cancelled()) return fail(copy_cancelled_text);
        if (!entry.meta) return fail(entry.meta.error());
        // A folder that prepare_folder has just made holds nothing yet, so fresh serves as
        // destination_absent for each entry in it.
        Status copied =
            copy_entry(ctx, *here, source / entry.name, destination / entry.name, *entry.meta, prepared->fresh);
        if (!copied) return copied;
    }
    // Only a complete folder gets a mode that may shut its owner out; a failed
    // copy stays removable.
    if (prepared->mode_deferred) set_final_mode(destination, mode);
    return {};
}

Status copy_tree(CopyContext& ctx, const fs::path& source, const fs::path& destination) {
    auto top = platform().read_metadata(source);
    if (!top) return fail(top.error());
    // The top has no parent folders open, hence the empty OpenFolders.
    return copy_folder(ctx, {}, source, destination, top->permissions);
}

}  // namespace

Status copy_tree_with_progress(const fs::path& source, const fs::path& destination, const EventSender& events,
                               const PauseFlag& pause_flag, const CancelFlag& cancel) {
    // No stop flag, as no other worker shares this copy. The context gets a bare pointer, so the
    // caller's CancelFlag must outlive the call.
    CopyContext ctx(events, pause_flag, nullptr, cancel.get());
    return copy_tree(ctx, source, destination);
}

Status copy_tree_plain(const fs::path& source, const fs::path& destination, const PauseFlag& pause_flag) {
    CopyContext ctx(std::nullopt, pause_flag);
    return copy_tree(ctx, source, destination);
}

}  // namespace qv
