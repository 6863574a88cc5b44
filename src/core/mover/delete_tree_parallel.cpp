#include "core/mover/delete_tree_parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Small folders are not worth a task each; big ones are split into chunks
// so that one flat folder of many files still keeps both cores busy.
constexpr std::size_t entries_per_task = 32;

// Removing entries mostly waits on the disk's journal, not on a core, so
// more threads than cores keep the disk busier (measured: 8 beat 2 by ~20%).
constexpr int deletion_threads = 8;

class TreeDeleter {
public:
    // False when something at or below `path` stayed.
    bool remove_entry(const fs::path& path, const Metadata& meta) {
        if (meta.is_directory()) return remove_folder(path);
        return note(meta.is_link() ? platform().remove_link(path) : platform().remove_file(path));
    }

    Status result() {
        if (first_error_) return fail(*first_error_);
        return {};
    }

private:
    bool remove_folder(const fs::path& folder) {
        auto entries = platform().list_folder(folder);
        if (!entries) return note(entries.error());
        const auto& list = *entries;
        std::atomic<bool> emptied{true};
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, list.size(), entries_per_task),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i)
                                  if (!remove_listed(folder, list[i])) emptied = false;
                          });
        // A folder that kept something cannot go, and the sequential removal
        // must not have a second go at what just refused.
        if (!emptied) return false;
        return note(platform().remove_folder(folder));
    }

    bool remove_listed(const fs::path& folder, const DirEntry& entry) {
        const fs::path path = folder / entry.name;
        if (entry.meta) return remove_entry(path, *entry.meta);
        // The listing could not tell what it is: ask once more, without following links.
        auto meta = platform().read_link_metadata(path);
        if (!meta) return note(meta.error());
        return remove_entry(path, *meta);
    }

    bool note(const Status& s) { return s ? true : note(s.error()); }
    bool note(const Error& e) {
        std::lock_guard lock(mutex_);
        if (!first_error_) first_error_ = e;
        return false;
    }

    std::mutex mutex_;
    std::optional<Error> first_error_;
};

}  // namespace

Status delete_tree_parallel(const std::filesystem::path& path) {
    auto meta = platform().read_link_metadata(path);
    if (!meta) return fail(meta.error());
    TreeDeleter deleter;
    tbb::global_control allow(tbb::global_control::max_allowed_parallelism, deletion_threads);
    tbb::task_arena arena(deletion_threads);
    arena.execute([&] { (void)deleter.remove_entry(path, *meta); });
    return deleter.result();
}

}  // namespace qv
