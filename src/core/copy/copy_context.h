#pragma once
// What one copying thread carries from file to file: its own sending end of
// the event channel, the pause flag, one chunk buffer, and what it learned
// about the kernel's in-place copy between the two file systems.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/copy/copy_tally.h"
#include "core/events.h"
#include "base/pause.h"

namespace qv {

inline constexpr std::size_t copy_chunk_size = std::size_t{1} << 20;
inline constexpr std::chrono::milliseconds pause_poll_interval{100};
// What a copy ended by the user's cancel flag fails with.
inline constexpr const char* copy_cancelled_text = "迁移已取消";
inline Error copy_cancelled() { return Error(say(copy_cancelled_text)).marked(FailureKind::cancelled); }

// Waits in steps of 100 ms while the pause flag is set. A set `stop` or
// `cancel` ends the wait early: a stopped copy need not wait for the user to resume.
void wait_while_paused(const PauseFlag& pause_flag, const std::atomic<bool>* stop = nullptr,
                       const std::atomic<bool>* cancel = nullptr);

class CopyContext {
public:
    // No sender: the plain variant, which reports nothing.
    // `cancel`: the user ended the move; seen like `stop`, at the next chunk or file.
    CopyContext(std::optional<EventSender> events, PauseFlag pause_flag,
                const std::atomic<bool>* stop = nullptr, const std::atomic<bool>* cancel = nullptr);

    // One MoveProgress; a closed channel is ignored.
    void report(std::uint64_t bytes);
    void wait_while_paused() const { qv::wait_while_paused(pause_flag_, stop_, cancel_); }
    // Set when another thread ended the parallel copy, or the user the move.
    bool stopped() const { return is_set(stop_) || cancelled(); }
    bool cancelled() const { return is_set(cancel_); }

    // 1 MiB, allocated at the first read/write copy and kept for every later file.
    std::span<std::byte> buffer();

    // Once the kernel refused to copy between these file systems, later files
    // go straight to read/write instead of asking again.
    bool kernel_copy_refused = false;
    // The same for the kernel's copy between any two file systems.
    bool kernel_send_refused = false;
    // A file counts as unchanged only at the same instant, not the same second.
    bool exact_times = false;
    // What the destination holds beyond the source goes (the destination is
    // this program's own copy of the source).
    bool mirror = false;
    // Shared by every thread of the copy.
    std::shared_ptr<CopyTally> tally = std::make_shared<CopyTally>();

private:
    std::optional<EventSender> events_;
    PauseFlag pause_flag_;
    static bool is_set(const std::atomic<bool>* flag) {
        return flag != nullptr && flag->load(std::memory_order_relaxed);
    }

    const std::atomic<bool>* stop_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<std::byte[]> buffer_;
};

}  // namespace qv
