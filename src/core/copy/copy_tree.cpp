// The sequential tree copy, with and without progress.

#include <fmt/format.h>

#include <unordered_set>
#include <vector>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/copy/copy.h"
#include "core/copy/copy_entries.h"
#include "core/copy/copy_rules.h"
#include "core/copy/delete_tree_parallel.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The state of one walk, handed by reference through the recursion, so that nested folders add to
// the same notes and the same entry count.
struct SequentialWalk {
    CopyContext& ctx;
    WalkNotes notes;
    std::uint64_t entries = 0;
};

// Declared ahead because copy_entry and copy_folder call each other, once per level of the tree.
Status copy_folder(SequentialWalk& walk, const OpenFolders& parents, const fs::path& source,
                   const fs::path& destination);

// What the destination holds beyond the source's listing goes: the source
// lost it after the destination was copied from it.
// An entry that vanished before its copy is gone from the source too.
Status drop_stale(const EnteredFolder& here, const fs::path& destination, const std::vector<DirEntry>& listing,
                  const std::unordered_set<fs::path::string_type>& vanished) {
    // Listed only now, after the entries were copied, so new names are held as well. With a and b
    // in the source and a, b and c here, only c goes.
    auto held = here.here.destination->list_types();
    QV_TRY(held);
    std::unordered_set<fs::path::string_type> listed;
    for (const DirEntry& entry : listing)
        if (!vanished.contains(entry.name.native())) listed.insert(entry.name.native());
    for (DirType& entry : *held) {
        if (listed.contains(entry.name.native())) continue;
        // The type matters only for an entry about to be deleted: a listed one of unknown type was
        // skipped above and fails nothing.
        if (!entry.type) return fail(entry.type.error());
        log_line(fmt::format("gone from the source, removed from the copy: {}", path_text(destination / entry.name)));
        if (auto removed = delete_entry_parallel(*here.here.destination, entry.name, *entry.type); !removed)
            return removed;
    }
    return {};
}

// Full paths are made only for folders, links and pipes: per file they
// would cost more than the copy of a small file.
Status copy_entry(SequentialWalk& walk, const EnteredFolder& here, const DirEntry& entry) {
    // The listing can hold an error in place of an entry's metadata. source_failure marks it as
    // vanished only when its innermost cause is "not found"; a denied permission, say, keeps its
    // own kind.
    if (!entry.meta) return unless_vanished(fail(source_failure(entry.meta.error())), *walk.notes.tally,
                                            here.here.source->path() / entry.name);
    const Metadata& listed = *entry.meta;
    if (listed.type == EntryType::file) return copy_one_file(walk.ctx, file_task(here, here.here, entry.name, entry));
    const fs::path source = here.here.source->path() / entry.name;
    const fs::path destination = here.here.destination->path() / entry.name;
    if (listed.type == EntryType::directory)
        return unless_vanished(copy_folder(walk, here.here, source, destination), *walk.notes.tally, source);
    return unless_vanished(copy_non_file(here.here, source, destination, listed, here.fresh, walk.notes),
                           *walk.notes.tally, source);
}

// Works depth first: a subfolder is copied whole before the next entry of its parent. Each level
// keeps its own listing until it returns, and the first failure that copy_entry passes on ends the
// whole walk.
Status copy_folder(SequentialWalk& walk, const OpenFolders& parents, const fs::path& source,
                   const fs::path& destination) {
    auto entered = enter_folder(parents, source, destination, walk.notes);
    QV_TRY(entered);
    auto listing = list_source(*entered);
    QV_TRY(listing);
    std::unordered_set<fs::path::string_type> vanished;
    for (const DirEntry& entry : *listing) {
        walk.ctx.wait_while_paused();
        // Asked after the wait, so that a cancel set during a pause is seen before another entry
        // is touched.
        if (walk.ctx.cancelled()) return fail(copy_cancelled());
        // Counted before the copy and whatever its type. A tree of one subfolder with two files
        // gives 3: the top folder itself is not counted.
        ++walk.entries;
        // One thread walks and copies here: a count that moved is this entry's.
        const auto gone_before = walk.notes.tally->vanished_entries();
        if (Status copied = copy_entry(walk, *entered, entry); !copied) return copied;
        if (walk.notes.tally->vanished_entries() != gone_before) vanished.insert(entry.name.native());
    }
    // Reached only once the loop got through the whole listing: a failure or a cancel returns
    // earlier and removes nothing from this folder, though subfolders already finished have had
    // their own removal.
    if (walk.ctx.mirror && !entered->fresh) return drop_stale(*entered, destination, *listing, vanished);
    return {};
}

// Every entry point below ends here. What it sets on `ctx` (mirror, exact times, kinds already
// told) must be in place before the call, since the walk starts at once.
Result<CopyReport> copy_tree(CopyContext& ctx, const fs::path& source, const fs::path& destination) {
    auto parents = top_parents(destination);
    QV_TRY(parents);
    SequentialWalk walk{ctx, {}};
    // Walk and context share one tally, so the counts read in copy_folder and finish_report
    // include what was added through `ctx`.
    walk.notes.tally = ctx.tally;
    if (auto copied = copy_folder(walk, *parents, source, destination); !copied)
        return fail(copied.error());
    // Only a complete copy gets modes that may shut its owner out; a failed
    // copy stays removable.
    QV_TRY(finish_folders(walk.notes));
    // The report takes the tally as it stands now; anything added later would be missing from it.
    CopyReport report = finish_report(source, walk.notes);
    report.entries = walk.entries;
    return report;
}

}  // namespace

// Logs only the counts above zero. `entries` is left to the caller, as copy_tree does, because it
// is not read from the notes.
CopyReport finish_report(const fs::path& source, const WalkNotes& notes) {
    if (notes.skipped_specials > 0)
        log_line(fmt::format("skipped {} sockets or devices under {}", notes.skipped_specials, path_text(source)));
    CopyReport report;
    report.skipped_specials = notes.skipped_specials;
    report.vanished = notes.tally->vanished_entries();
    report.refused_attributes = notes.tally->refused_attributes();
    report.refused_kinds = notes.tally->refused_kinds();
    if (report.vanished > 0)
        log_line(fmt::format("{} entries under {} vanished before their copy", report.vanished, path_text(source)));
    if (report.refused_attributes > 0)
        log_line(fmt::format("{} extended attributes under {} refused by the target", report.refused_attributes,
                             path_text(source)));
    return report;
}

Result<CopyReport> copy_tree_reporting(const fs::path& source, const fs::path& destination, const EventSender& events,
                                       const PauseFlag& pause_flag, const CancelFlag& cancel) {
    // The null stands where a parallel worker passes the stop flag it shares with the others; one
    // thread has nobody to stop.
    CopyContext ctx(events, pause_flag, nullptr, cancel.get());
    return copy_tree(ctx, source, destination);
}

Status copy_tree_with_progress(const fs::path& source, const fs::path& destination, const EventSender& events,
                               const PauseFlag& pause_flag, const CancelFlag& cancel) {
    auto copied = copy_tree_reporting(source, destination, events, pause_flag, cancel);
    QV_TRY(copied);
    return {};
}

Status copy_tree_plain(const fs::path& source, const fs::path& destination, const PauseFlag& pause_flag) {
    // Neither events nor a cancel flag are passed: only the pause flag reaches this copy from
    // outside.
    CopyContext ctx(std::nullopt, pause_flag);
    auto copied = copy_tree(ctx, source, destination);
    QV_TRY(copied);
    return {};
}

Status copy_tree_catching_up(const fs::path& source, const fs::path& destination, bool mirror,
                             CopyReport* report, const RefusedKinds& told) {
    // This pause flag is handed to nobody else, so no caller can pause the copy through it.
    CopyContext ctx(std::nullopt, make_pause_flag());
    ctx.tally->already_told(told);
    ctx.exact_times = true;
    ctx.mirror = mirror;
    auto copied = copy_tree(ctx, source, destination);
    QV_TRY(copied);
    // Written only on success: after a failure the caller's report keeps its old contents. It may
    // be null.
    if (report) *report = *copied;
    return {};
}

}  // namespace qv
