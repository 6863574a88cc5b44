// The copy entry point of the relocation engine: sequential below two
// workers, otherwise the walker on this thread and `worker_count` workers.

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "core/copy/copy.h"
#include "core/copy/copy_entries.h"
#include "core/copy/copy_parallel.h"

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
                               const std::atomic<bool>* cancel, const std::shared_ptr<CopyTally>& tally) {
        threads_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(copy_worker, tasks, events, pause_flag, std::ref(stop_flag),
                                      std::ref(first_error), cancel, tally);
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

// The walk's own failure competes with the workers' for the first place; a
// closed queue only follows from the workers' failures, one of which is
// reported instead.
void offer_walk_failure(const Status& walked, std::atomic<bool>& stop_flag, FirstError& first_error) {
    if (walked) return;
    const bool first = !stop_flag.exchange(true, std::memory_order_acq_rel);
    if (first && !walked.error().is(FailureKind::queue_closed)) first_error.offer(walked.error());
}

Result<CopyReport> copy_parallel(const fs::path& source, const fs::path& destination, const EventSender& events,
                                 const PauseFlag& pause_flag, std::size_t worker_count, const CancelFlag& cancel) {
    auto parents = top_parents(destination);
    QV_TRY(parents);
    WalkNotes notes;
    auto entered = enter_folder(*parents, source, destination, notes);
    QV_TRY(entered);

    // Declared first so it is destroyed last: whatever unwinds, the queue is
    // closed before the workers are joined.
    WorkerThreads workers;
    auto [tasks, receiver] = make_channel<CopyTask>(worker_count * copy_tasks_per_worker);
    std::atomic<bool> stop_flag{false};
    FirstError first_error;
    Status started =
        workers.start(worker_count, receiver, events, pause_flag, stop_flag, first_error, cancel.get(), notes.tally);
    // From here only the workers receive: when the last one ends, a send fails.
    receiver.close();

    TreeWalk walk{tasks,      pause_flag,   stop_flag, entered->here, std::move(notes), {}, cancel.get(),
                  files_to_lend_folders(worker_count)};
    Status walked = started ? enqueue_tree(*entered, walk) : started;
    // A failed walk ends the workers at their next task or chunk.
    offer_walk_failure(walked, stop_flag, first_error);
    tasks.close();
    workers.join_all();
    // Workers end quietly on a cancel: what they left undone is not an error of theirs.
    if (cancel.is_set()) return fail(copy_cancelled());
    if (auto error = first_error.take()) return fail(std::move(*error));
    QV_TRY(walked);

    QV_TRY(finish_folders(walk.notes));
    return finish_report(source, walk.notes);
}

}  // namespace

Result<CopyReport> copy_dir_all_reporting(const fs::path& source, const fs::path& destination,
                                          const EventSender& events, const PauseFlag& pause_flag,
                                          std::size_t worker_count, const CancelFlag& cancel) {
    if (worker_count < 2) return copy_tree_reporting(source, destination, events, pause_flag, cancel);
    return copy_parallel(source, destination, events, pause_flag, worker_count, cancel);
}

Status copy_dir_all(const fs::path& source, const fs::path& destination, const EventSender& events,
                    const PauseFlag& pause_flag, std::size_t worker_count, const CancelFlag& cancel) {
    auto copied = copy_dir_all_reporting(source, destination, events, pause_flag, worker_count, cancel);
    QV_TRY(copied);
    return {};
}

}  // namespace qv
