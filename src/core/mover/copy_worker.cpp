#include "core/mover/copy_parallel.h"

namespace qv {

void copy_worker(Receiver<CopyTask> tasks, EventSender events, PauseFlag pause_flag,
                 std::atomic<bool>& stop_flag, FirstError& first_error, const std::atomic<bool>* cancel) {
    CopyContext ctx(std::move(events), std::move(pause_flag), &stop_flag, cancel);
    while (std::optional<CopyTask> task = tasks.recv()) {
        if (ctx.stopped()) return;
        ctx.wait_while_paused();
        if (ctx.stopped()) return;
        // The walker created the task's folder before queueing it.
        Status copied = copy_one_file(ctx, *task);
        if (copied) continue;
        // Only the worker that raised the flag reports: a worker that failed
        // after it, or was cut short by it, is not the cause.
        if (!stop_flag.exchange(true, std::memory_order_acq_rel)) first_error.offer(copied.error());
        return;
    }
}

}  // namespace qv
