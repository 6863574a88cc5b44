// The walk of the parallel copy, on the calling thread.

#include "core/mover/copy_entries.h"
#include "core/mover/copy_parallel.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

Status enqueue_folder(const OpenFolders& parents, const fs::path& source, const fs::path& destination,
                      bool destination_fresh, TreeWalk& walk);

Status walk_subfolder(const OpenFolders& parents, const fs::path& source, const fs::path& destination,
                      std::uint32_t mode, TreeWalk& walk) {
    // Errors are left to the files inside, which then fail to be created.
    auto prepared = prepare_folder(destination, mode);
    const bool fresh = prepared && prepared->fresh;
    if (auto walked = enqueue_folder(parents, source, destination, fresh, walk); !walked) return walked;
    if (prepared && prepared->mode_deferred) walk.deferred_modes.push_back({destination, mode});
    return {};
}

Status queue_file(const fs::path& source, const fs::path& destination, const Metadata& listed,
                  bool destination_fresh, TreeWalk& walk) {
    // Queued tasks carry paths, not open folders: thousands of tasks from
    // one-file folders would otherwise hold thousands of descriptors and run
    // into the process's limit. Waits while the queue is full; fails once
    // every worker has ended.
    if (!walk.tasks.send(make_copy_task(source, destination, listed, destination_fresh)))
        return fail("任务队列已关闭");
    return {};
}

Status walk_entry(const OpenFolders& here, const fs::path& source, const fs::path& destination,
                  const Metadata& listed, bool destination_fresh, TreeWalk& walk) {
    switch (listed.type) {
        case EntryType::link: return copy_link(source, destination, destination_fresh);
        case EntryType::directory: return walk_subfolder(here, source, destination, listed.permissions, walk);
        case EntryType::file: return queue_file(source, destination, listed, destination_fresh, walk);
        case EntryType::other: skip_special(source); return {};
    }
    return {};
}

Status enqueue_folder(const OpenFolders& parents, const fs::path& source, const fs::path& destination,
                      bool destination_fresh, TreeWalk& walk) {
    auto here = open_folders(parents, source, destination);
    if (!here) return fail(here.error());
    auto listing = here->source->list();
    if (!listing) return fail(listing.error());
    for (const DirEntry& entry : *listing) {
        // A worker failed: its error is the copy's result.
        if (walk.stop_flag.load(std::memory_order_acquire)) return {};
        wait_while_paused(walk.pause_flag, walk.cancel);
        if (walk.cancel && walk.cancel->load(std::memory_order_acquire)) return fail(copy_cancelled_text);
        if (!entry.meta) return fail(entry.meta.error());
        Status walked =
            walk_entry(*here, source / entry.name, destination / entry.name, *entry.meta, destination_fresh, walk);
        if (!walked) return walked;
    }
    return {};
}

}  // namespace

Status enqueue_tree(const fs::path& source, const fs::path& destination, bool destination_fresh, TreeWalk& walk) {
    return enqueue_folder({}, source, destination, destination_fresh, walk);
}

}  // namespace qv
