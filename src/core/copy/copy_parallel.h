#pragma once
// The parallel copy: one walker queues a task per file into a bounded queue,
// `worker_count` workers copy them. The first worker that fails for good
// sets `stop_flag` and leaves its error in `first_error`.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "core/channel.h"
#include "base/error.h"
#include "core/events.h"
#include "core/copy/copy_entries.h"
#include "core/copy/copy_rules.h"
#include "base/pause.h"

namespace qv {

inline constexpr std::size_t copy_tasks_per_worker = 256;
// The walk hands tasks over in batches: one hand-over (and the wake-up of
// the waiting workers) per batch rather than per small file. Each worker
// takes its share of the queue, at most this many: a batch of large files
// is still shared out among them.
inline constexpr std::size_t copy_tasks_per_batch = 64;
inline constexpr std::size_t copy_tasks_per_share = 16;
using TaskBatch = std::vector<CopyTask>;
// The walk's send found no worker left: only a consequence of their failure.
inline constexpr const char* queue_closed_text = "任务队列已关闭";
inline Error queue_closed() { return Error(say(queue_closed_text)).marked(FailureKind::queue_closed); }

// At most one error: the first one offered.
class FirstError {
public:
    void offer(Error e) {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = std::move(e);
    }
    std::optional<Error> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(error_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<Error> error_;
};

// A folder with this many files or more lends its open pair to their tasks.
// The tasks alive at once (the queue, one hand-over past it, the batch being
// filled, each worker's share) then span at most `max_lent_folders` such
// folders, plus a part-used one at each end of a run: the descriptors stay
// far below the usual limit of 1024 at any worker count.
inline constexpr std::size_t max_lent_folders = 128;
inline std::size_t files_to_lend_folders(std::size_t worker_count) {
    const std::size_t live =
        worker_count * (copy_tasks_per_worker + copy_tasks_per_share) + 2 * copy_tasks_per_batch;
    return std::max<std::size_t>(8, (live + max_lent_folders - 1) / max_lent_folders);
}

// What the walk carries through the tree.
struct TreeWalk {
    Sender<CopyTask>& tasks;
    const PauseFlag& pause_flag;
    const std::atomic<bool>& stop_flag;
    OpenFolders roots;  // the top folders: tasks name their files below these
    WalkNotes notes;
    TaskBatch batch;  // not yet sent
    const std::atomic<bool>* cancel = nullptr;  // the user ended the move
    std::size_t files_to_lend_folders = 8;
};

// Walks the entered top folder (one level, then each subfolder), creating the
// destination folders and recreating links and pipes itself and queueing one
// task per file. Stops quietly at the next entry once `stop_flag` is set.
[[nodiscard]] Status enqueue_tree(const EnteredFolder& top, TreeWalk& walk);

// One worker thread: copies tasks until the queue is closed and empty, or
// `stop_flag` is set, or a file fails for good.
void copy_worker(Receiver<CopyTask> tasks, EventSender events, PauseFlag pause_flag,
                 std::atomic<bool>& stop_flag, FirstError& first_error, const std::atomic<bool>* cancel = nullptr,
                 std::shared_ptr<CopyTally> tally = std::make_shared<CopyTally>());

}  // namespace qv
