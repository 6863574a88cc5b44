#pragma once
// The parallel copy: one walker queues a task per file into a bounded queue,
// `worker_count` workers copy them. The first worker that fails for good
// sets `stop_flag` and leaves its error in `first_error`.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/events.h"
#include "core/mover/copy_rules.h"
#include "core/pause.h"

namespace qv {

inline constexpr std::size_t copy_tasks_per_worker = 256;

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

// A folder whose mode shuts its owner out: set once every worker is done with it.
struct DeferredMode {
    std::filesystem::path folder;
    std::uint32_t mode = 0;
};

// What the walk carries through the tree.
struct TreeWalk {
    Sender<CopyTask>& tasks;
    const PauseFlag& pause_flag;
    const std::atomic<bool>& stop_flag;
    std::vector<DeferredMode> deferred_modes;  // deepest first
    const std::atomic<bool>* cancel = nullptr;  // the user ended the move
};

// Walks `source` (one level, then each subfolder), creating the destination
// folders and recreating links itself and queueing one task per file. Stops
// quietly at the next entry once `stop_flag` is set. `destination` exists.
[[nodiscard]] Status enqueue_tree(const std::filesystem::path& source, const std::filesystem::path& destination,
                                  bool destination_fresh, TreeWalk& walk);

// One worker thread: copies tasks until the queue is closed and empty, or
// `stop_flag` is set, or a file fails for good.
void copy_worker(Receiver<CopyTask> tasks, EventSender events, PauseFlag pause_flag,
                 std::atomic<bool>& stop_flag, FirstError& first_error, const std::atomic<bool>* cancel = nullptr);

}  // namespace qv
