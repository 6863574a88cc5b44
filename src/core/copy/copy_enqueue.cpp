// The walk of the parallel copy, on the calling thread.

#include <utility>

#include "core/copy/copy_entries.h"
#include "core/copy/copy_parallel.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

Status enqueue_folder(const EnteredFolder& here, const fs::path& source, const fs::path& destination,
                      const fs::path& below_roots, TreeWalk& walk);

// Waits while the queue is full; fails once every worker has ended.
Status send_batch(TreeWalk& walk) {
    if (walk.batch.empty()) return {};
    if (!walk.tasks.send_all(std::exchange(walk.batch, {}))) return fail(queue_closed_text);
    return {};
}

Status queue_file(const EnteredFolder& here, const fs::path& source, const fs::path& destination,
                  const fs::path& below_roots, const Metadata& listed, TreeWalk& walk) {
    // Tasks name their file below the two top folders rather than holding its
    // own folders open: thousands of queued tasks from one-file folders would
    // otherwise hold thousands of descriptors. The name is resolved without
    // following any link, so a folder swapped for a link is not followed.
    walk.batch.push_back(make_copy_task(source, destination, listed, here.fresh, walk.roots, below_roots));
    if (walk.batch.size() < copy_tasks_per_batch) return {};
    return send_batch(walk);
}

Status walk_entry(const EnteredFolder& here, const fs::path& source, const fs::path& destination,
                  const fs::path& below_roots, const Metadata& listed, TreeWalk& walk) {
    switch (listed.type) {
        case EntryType::directory: {
            auto sub = enter_folder(here.here, source, destination, walk.notes);
            if (!sub) return fail(sub.error());
            return enqueue_folder(*sub, source, destination, below_roots, walk);
        }
        case EntryType::file: return queue_file(here, source, destination, below_roots, listed, walk);
        default: return copy_non_file(here.here, source, destination, listed, here.fresh, walk.notes);
    }
}

Status enqueue_folder(const EnteredFolder& here, const fs::path& source, const fs::path& destination,
                      const fs::path& below_roots, TreeWalk& walk) {
    auto listing = list_source(here);
    if (!listing) return fail(listing.error());
    for (const DirEntry& entry : *listing) {
        // A worker failed: its error is the copy's result.
        if (walk.stop_flag.load(std::memory_order_acquire)) return {};
        wait_while_paused(walk.pause_flag, &walk.stop_flag, walk.cancel);
        if (walk.cancel && walk.cancel->load(std::memory_order_acquire)) return fail(copy_cancelled_text);
        if (!entry.meta) return fail(entry.meta.error());
        Status walked = walk_entry(here, source / entry.name, destination / entry.name, below_roots / entry.name,
                                   *entry.meta, walk);
        if (!walked) return walked;
    }
    return {};
}

}  // namespace

Status enqueue_tree(const EnteredFolder& top, const fs::path& source, const fs::path& destination, TreeWalk& walk) {
    if (auto walked = enqueue_folder(top, source, destination, {}, walk); !walked) return walked;
    // A stopped walk's last tasks would not be copied anyway.
    if (walk.stop_flag.load(std::memory_order_acquire)) return {};
    return send_batch(walk);
}

}  // namespace qv
