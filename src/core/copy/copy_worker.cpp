#include "core/copy/copy_parallel.h"

namespace qv {

namespace {

// False when the worker is to end: the copy was stopped, or this task failed for good.
bool copy_task(CopyContext& ctx, const CopyTask& task, std::atomic<bool>& stop_flag, FirstError& first_error) {
    if (ctx.stopped()) return false;
    ctx.wait_while_paused();
    if (ctx.stopped()) return false;
    // The walker created the task's folder before queueing it.
    Status copied = copy_one_file(ctx, task);
    if (copied) return true;
    // Only the worker that raised the flag reports: a worker that failed
    // after it, or was cut short by it, is not the cause.
    if (!stop_flag.exchange(true, std::memory_order_acq_rel)) first_error.offer(copied.error());
    return false;
}

}  // namespace

void copy_worker(Receiver<CopyTask> tasks, EventSender events, PauseFlag pause_flag,
                 std::atomic<bool>& stop_flag, FirstError& first_error, const std::atomic<bool>* cancel,
                 std::shared_ptr<CopyTally> tally) {
    CopyContext ctx(std::move(events), std::move(pause_flag), &stop_flag, cancel);
    ctx.tally = std::move(tally);
    for (;;) {
        const std::vector<CopyTask> share = tasks.recv_share(copy_tasks_per_share);
        if (share.empty()) return;
        for (const CopyTask& task : share)
            if (!copy_task(ctx, task, stop_flag, first_error)) return;
    }
}

}  // namespace qv
