#pragma once
// Deletes the old copies of a run's moved folders on a thread of its own,
// one after the other in the order they were handed over, while the run
// copies the next folder: the copy waits on system calls, the deletion on the
// disk. Each copy is listed among the kept copies before it is handed over,
// so one the deleter never finishes (a kill, a closed window) is deleted at
// the next start; the run holds the journal lock until the deleter is done.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/journal/kept_copies.h"

namespace qv {

struct OldCopy {
    std::size_t index = 0;  // the row, echoed in FreeingProgress and ItemFreed
    KeptCopy kept;
};

class OldCopyDeleter {
public:
    // A set `cancel` stops the deletion under way and leaves the rest listed.
    OldCopyDeleter(EventSender events, CancelFlag cancel);
    ~OldCopyDeleter();
    OldCopyDeleter(const OldCopyDeleter&) = delete;
    OldCopyDeleter& operator=(const OldCopyDeleter&) = delete;

    void hand_over(OldCopy copy);
    // Returns once every copy handed over is gone or kept.
    void wait_until_done();

private:
    void work();
    void free_one(const OldCopy& copy);

    EventSender events_;
    CancelFlag cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<OldCopy> queue_;
    bool busy_ = false;
    bool closing_ = false;
    std::thread worker_;
};

}  // namespace qv
