// The walk of the parallel copy, on the calling thread.

#include <algorithm>
#include <utility>

#include "core/copy/copy_entries.h"
#include "core/copy/copy_parallel.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

Status enqueue_folder(const EnteredFolder& here, const fs::path& below_roots, TreeWalk& walk);

std::size_t count_files(const std::vector<DirEntry>& listing) {
    return static_cast<std::size_t>(std::count_if(listing.begin(), listing.end(), [](const DirEntry& e) {
        return e.meta && e.meta->type == EntryType::file;
    }));
}

// Waits while the queue is full; fails once every worker has ended.
Status send_batch(TreeWalk& walk) {
    if (walk.batch.empty()) return {};
    if (!walk.tasks.send_all(std::exchange(walk.batch, {}))) return fail(queue_closed());
    return {};
}

// A folder of many files lends their tasks its own open pair: one name to
// resolve per file rather than the whole path below the top folders. A
// folder of few files does not: thousands of queued tasks from one-file
// folders would otherwise hold thousands of descriptors. Either way no link
// is followed, so a folder swapped for a link is not.
Status queue_file(const EnteredFolder& here, const fs::path& below_roots, bool own_folders, const DirEntry& entry,
                  TreeWalk& walk) {
    if (own_folders)
        walk.batch.push_back(file_task(here, here.here, entry.name, entry));
    else
        walk.batch.push_back(file_task(here, walk.roots, below_roots / entry.name, entry));
    if (walk.batch.size() < copy_tasks_per_batch) return {};
    return send_batch(walk);
}

// Full paths are made only for folders, links and pipes: per file they
// would cost more than the copy of a small file.
Status walk_entry(const EnteredFolder& here, const fs::path& below_roots, bool own_folders, const DirEntry& entry,
                  TreeWalk& walk) {
    if (!entry.meta) return unless_vanished(fail(source_failure(entry.meta.error())), *walk.notes.tally,
                                            here.here.source->path() / entry.name);
    const Metadata& listed = *entry.meta;
    if (listed.type == EntryType::file) return queue_file(here, below_roots, own_folders, entry, walk);
    const fs::path source = here.here.source->path() / entry.name;
    const fs::path destination = here.here.destination->path() / entry.name;
    if (listed.type != EntryType::directory)
        return unless_vanished(copy_non_file(here.here, source, destination, listed, here.fresh, walk.notes),
                               *walk.notes.tally, source);
    auto sub = enter_folder(here.here, source, destination, walk.notes);
    if (!sub) return unless_vanished(fail(sub.error()), *walk.notes.tally, source);
    return enqueue_folder(*sub, below_roots / entry.name, walk);
}

Status enqueue_folder(const EnteredFolder& here, const fs::path& below_roots, TreeWalk& walk) {
    auto listing = list_source(here);
    QV_TRY(listing);
    const bool own_folders = count_files(*listing) >= walk.files_to_lend_folders;
    for (const DirEntry& entry : *listing) {
        // A worker failed: its error is the copy's result.
        if (walk.stop_flag.load(std::memory_order_acquire)) return {};
        wait_while_paused(walk.pause_flag, &walk.stop_flag, walk.cancel);
        if (walk.cancel && walk.cancel->load(std::memory_order_acquire)) return fail(copy_cancelled());
        if (Status walked = walk_entry(here, below_roots, own_folders, entry, walk); !walked) return walked;
    }
    return {};
}

}  // namespace

Status enqueue_tree(const EnteredFolder& top, TreeWalk& walk) {
    if (auto walked = enqueue_folder(top, {}, walk); !walked) return walked;
    // A stopped walk's last tasks would not be copied anyway.
    if (walk.stop_flag.load(std::memory_order_acquire)) return {};
    return send_batch(walk);
}

}  // namespace qv
