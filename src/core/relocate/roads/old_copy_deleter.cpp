/*
 * Hands finished moves' old copies to one worker thread, which deletes them in queue order.
 * hand_over queues a copy and wakes work, which passes it to free_one outside the lock; there a
 * second thread deletes while the worker sends progress, then the result. The queue and both flags
 * are guarded by mutex_, and one condition variable serves the worker and wait_until_done alike.
 */
#include "core/relocate/roads/old_copy_deleter.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>

#include "core/copy/delete_tree_parallel.h"
#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

constexpr auto report_every = 100ms;

bool set(const CancelFlag& flag) { return flag.is_set(); }

// Tells the window the bytes freed since the last report, a few times a second.
class FreedReporter {
public:
    FreedReporter(EventSender& events, std::size_t index) : events_(events), index_(index) {}
    void report() {
        const std::uint64_t now = freed.load(std::memory_order_relaxed);
        // Sends the difference, not the total: with 300 told and 500 freed it sends 200, and a
        // tick without change sends nothing.
        if (now > told_) (void)events_.send(FreeingProgress{index_, now - told_});
        told_ = now;
    }
    std::atomic<std::uint64_t> freed{0};

private:
    EventSender& events_;
    std::size_t index_;
    std::uint64_t told_ = 0;
};

}  // namespace

// worker_ is the last member, so the mutex, queue and flags exist before the thread starts using
// them.
OldCopyDeleter::OldCopyDeleter(EventSender events, CancelFlag cancel)
    : events_(std::move(events)), cancel_(std::move(cancel)), worker_([this] { work(); }) {}

OldCopyDeleter::~OldCopyDeleter() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void OldCopyDeleter::hand_over(OldCopy copy) {
    log_line(fmt::format("old copy handed to the deleter {}", path_text(copy.kept.copy)));
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(copy));
    }
    changed_.notify_all();
}

void OldCopyDeleter::wait_until_done() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the copy being deleted has already left it, and only busy_
    // still shows it.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void OldCopyDeleter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        // Closing drains the queue first: the run waits for it before it ends.
        if (queue_.empty()) return;
        const OldCopy copy = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Unlocked for the long deletion, so hand_over can queue more copies without waiting for
        // the disk.
        lock.unlock();
        free_one(copy);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void OldCopyDeleter::free_one(const OldCopy& copy) {
    FreedReporter reporter(events_, copy.index);
    Status removed;
    {
        // The deletion runs in its own arena; this thread tells the bytes freed meanwhile.
        std::mutex m;
        std::condition_variable ended;
        bool over = false;
        // Declared after m, ended and over, so it is joined before they go. That join also makes
        // removed and the final byte count safe to read below.
        std::jthread deleting([&] {
            removed = delete_tree_watched(copy.kept.copy, {.cancel = cancel_, .freed = &reporter.freed});
            std::lock_guard lock(m);
            over = true;
            ended.notify_all();
        });
        std::unique_lock lock(m);
        while (!ended.wait_for(lock, report_every, [&] { return over; })) reporter.report();
    }
    // Tells the bytes freed since the last tick, before ItemFreed closes the row.
    reporter.report();
    if (!removed) {
        // Still listed among the kept copies: the next start deletes the rest.
        const Message cause = set(cancel_) ? say("迁移已停止，旧副本将在下次启动时删除") : removed.error().text();
        log_line(fmt::format("remove backup failed {}: {}", path_text(copy.kept.copy), removed.error().message()));
        (void)events_.send(ItemFreed{copy.index, cause});
        return;
    }
    log_line(fmt::format("remove backup ok {}", path_text(copy.kept.copy)));
    // Gone: its listing goes too.
    (void)drop_kept_copies(copy.kept.folder);
    (void)events_.send(ItemFreed{copy.index, {}});
}

}  // namespace qv
