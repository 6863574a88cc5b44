// The copy entry point of the relocation engine: sequential below two
// workers, otherwise the walker on this thread and `worker_count` workers.

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "core/mover/copy.h"
#include "core/mover/copy_entries.h"
#include "core/mover/copy_parallel.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The workers of one copy; every one is joined before the copy returns, so
// none can write into a folder the caller deletes next.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads() { join_all(); }

    [[nodiscard]] Status start(std::size_t count, const Receiver<CopyTask>& tasks, const EventSender& events,
                               const PauseFlag& pause_flag, std::atomic<bool>& stop_flag, FirstError& first_error,
                               const std::atomic<bool>* cancel) {
        threads_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(copy_worker, tasks, events, pause_flag, std::ref(stop_flag),
                                      std::ref(first_error), cancel);
            } catch (const std::system_error& e) {
                return fail(Error::os(e.code().value(), ErrorClass::other, e.code().message()));
            }
        }
        return {};
    }

    // In the order they were started.
    void join_all() {
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    std::vector<std::thread> threads_;
};

Status copy_parallel(const fs::path& source, const fs::path& destination, const EventSender& events,
                     const PauseFlag& pause_flag, std::size_t worker_count, const CancelFlag& cancel) {
    auto top = platform().read_metadata(source);
    if (!top) return fail(top.error());
    auto prepared = prepare_folder(destination, top->permissions);
    if (!prepared) return fail(prepared.error());

    // Declared first so it is destroyed last: whatever unwinds, the queue is
    // closed before the workers are joined.
    WorkerThreads workers;
    auto [tasks, receiver] = make_channel<CopyTask>(worker_count * copy_tasks_per_worker);
    std::atomic<bool> stop_flag{false};
    FirstError first_error;
    Status started = workers.start(worker_count, receiver, events, pause_flag, stop_flag, first_error, cancel.get());
    // From here only the workers receive: when the last one ends, a send fails.
    receiver.close();

    TreeWalk walk{tasks, pause_flag, stop_flag, {}, cancel.get()};
    Status walked = started ? enqueue_tree(source, destination, prepared->fresh, walk) : started;
    // A failed walk ends the workers at their next task or chunk.
    if (!walked) stop_flag.store(true, std::memory_order_release);
    tasks.close();
    workers.join_all();
    if (!walked) return walked;
    // Workers end quietly on a cancel: what they left undone is not an error of theirs.
    if (cancel && cancel->load(std::memory_order_acquire)) return fail(copy_cancelled_text);
    if (auto error = first_error.take()) return fail(std::move(*error));

    for (const DeferredMode& d : walk.deferred_modes) set_final_mode(d.folder, d.mode);
    if (prepared->mode_deferred) set_final_mode(destination, top->permissions);
    return {};
}

}  // namespace

Status copy_dir_all(const fs::path& source, const fs::path& destination, const EventSender& events,
                    const PauseFlag& pause_flag, std::size_t worker_count, const CancelFlag& cancel) {
    if (worker_count < 2) return copy_tree_with_progress(source, destination, events, pause_flag, cancel);
    return copy_parallel(source, destination, events, pause_flag, worker_count, cancel);
}

}  // namespace qv
