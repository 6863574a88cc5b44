#include "core/copy/delete_tree_parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "core/copy/copy_context.h"
#include "core/folder.h"
#include "base/with_cause.h"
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

// Only reaches the log: the one who set the flag knows why it stopped.
constexpr std::string_view stopped_text = "deletion stopped";

// Every entry is removed by name in its open parent folder: a folder swapped
// for a link is removed as a link, never followed, and a tree of any depth
// goes. Each folder is made writable for its owner on the way down, or a
// read-only folder of a copy would keep its entries. A folder on another
// file system than the tree's (a mount) is left whole: its data is not ours.
class TreeDeleter {
public:
    TreeDeleter(PauseFlag pause_flag, const RemovedCount& removed, std::uint64_t device, DeleteWatch watch = {})
        : pause_flag_(std::move(pause_flag)), removed_(removed), device_(device), watch_(std::move(watch)) {}

    // False when something at or below `name` stayed.
    bool remove_entry(Folder& parent, const fs::path& name, EntryType type) {
        if (type == EntryType::directory) return remove_folder(parent, name);
        if (stopped()) return note(Error(std::string(stopped_text)), parent, name);
        const std::uint64_t length = watch_.freed && type == EntryType::file ? length_of(parent, name) : 0;
        if (!note(parent.remove_entry(name), parent, name)) return false;
        if (length > 0) watch_.freed->fetch_add(length, std::memory_order_relaxed);
        return true;
    }

    Status result() {
        if (first_error_) return fail(*first_error_);
        return {};
    }

    // Once all is done: the count as it ends.
    void report_total() const {
        if (removed_) removed_(removed_count_.load(std::memory_order_relaxed));
    }

private:
    bool stopped() const { return watch_.cancel.is_set(); }

    // Only asked when someone shows the bytes freed; a file that cannot be
    // asked counts as empty.
    static std::uint64_t length_of(Folder& parent, const fs::path& name) {
        auto meta = parent.read_metadata(name);
        return meta ? meta->length : 0;
    }

    bool remove_folder(Folder& parent, const fs::path& name) {
        auto folder = parent.open_folder_to_clear(name);
        if (!folder) return note(folder.error(), parent, name);
        auto meta = (*folder)->metadata();
        if (!meta) return note(meta.error(), parent, name);
        if (meta->device != device_) return note(Error(say("另一个文件系统挂载于此，未删除")), parent, name);
        if (!clear(**folder)) return false;
        return note(parent.remove_folder(name), parent, name);
    }

    // Names and types suffice: a length or time per entry would cost one
    // lookup per file for nothing.
    bool clear(Folder& folder) {
        auto entries = folder.list_types();
        if (!entries) return note(entries.error(), folder, {});
        const auto& list = *entries;
        std::atomic<bool> emptied{true};
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, list.size(), entries_per_task),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i)
                                  if (!remove_listed(folder, list[i])) emptied = false;
                          });
        // A folder that kept something cannot go, and the sequential removal
        // must not have a second go at what just refused.
        return emptied;
    }

    bool remove_listed(Folder& folder, const DirType& entry) {
        wait_while_paused(pause_flag_);
        const bool gone = remove_listed_now(folder, entry);
        if (gone) count_one();
        return gone;
    }

    bool remove_listed_now(Folder& folder, const DirType& entry) {
        if (entry.type) return remove_entry(folder, entry.name, *entry.type);
        // The listing could not tell what it is: ask once more, without following links.
        auto meta = folder.read_metadata(entry.name);
        if (!meta) return note(meta.error(), folder, entry.name);
        return remove_entry(folder, entry.name, meta->type);
    }

    // Told every so many entries: once per entry would flood the listener.
    static constexpr std::uint64_t report_every = 512;
    void count_one() {
        const std::uint64_t now = removed_count_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (removed_ && now % report_every == 0) removed_(now);
    }

    bool note(const Status& s, const Folder& folder, const fs::path& name) {
        return s ? true : note(s.error(), folder, name);
    }
    // The error names the entry that stayed.
    bool note(const Error& e, const Folder& folder, const fs::path& name) {
        const fs::path where = name.empty() ? folder.path() : folder.path() / name;
        std::lock_guard lock(mutex_);
        if (!first_error_) first_error_ = with_cause(e, path_text(where));
        return false;
    }

    PauseFlag pause_flag_;
    const RemovedCount& removed_;
    std::atomic<std::uint64_t> removed_count_{0};
    std::uint64_t device_;
    DeleteWatch watch_;
    std::mutex mutex_;
    std::optional<Error> first_error_;
};

// What one deletion is told: its pause, whom it tells the count, and its watch.
struct DeleteAsk {
    PauseFlag pause_flag;
    const RemovedCount& removed;
    DeleteWatch watch;
};

Status delete_entry(Folder& parent, const fs::path& name, EntryType type, const DeleteAsk& ask) {
    // The parent's: a mount at the entry itself is not emptied either.
    auto here = parent.metadata();
    if (!here) return fail(with_cause(here.error(), path_text(parent.path())));
    TreeDeleter deleter(ask.pause_flag, ask.removed, here->device, ask.watch);
    tbb::global_control allow(tbb::global_control::max_allowed_parallelism, deletion_threads);
    tbb::task_arena arena(deletion_threads);
    arena.execute([&] { (void)deleter.remove_entry(parent, name, type); });
    deleter.report_total();
    return deleter.result();
}

Status delete_path(const fs::path& path, const DeleteAsk& ask) {
    const fs::path target = path.has_filename() ? path : path.parent_path();
    const fs::path parent_path = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto parent = platform().open_folder(parent_path);
    if (!parent) return fail(with_cause(parent.error(), path_text(path)));
    auto meta = (*parent)->read_metadata(target.filename());
    if (!meta) return fail(with_cause(meta.error(), path_text(path)));
    return delete_entry(**parent, target.filename(), meta->type, ask);
}

}  // namespace

Status delete_tree_parallel(const std::filesystem::path& path, const PauseFlag& pause_flag,
                            const RemovedCount& removed) {
    return delete_path(path, {pause_flag, removed, {}});
}

Status delete_entry_parallel(Folder& parent, const std::filesystem::path& name, EntryType type,
                             const PauseFlag& pause_flag, const RemovedCount& removed) {
    return delete_entry(parent, name, type, {pause_flag, removed, {}});
}

Status delete_tree_watched(const std::filesystem::path& path, const DeleteWatch& watch) {
    static const RemovedCount nobody;
    return delete_path(path, {{}, nobody, watch});
}

}  // namespace qv
