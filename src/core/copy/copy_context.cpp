/*
 * Holds the waiting, progress reporting and lazy buffer that a copying thread uses between chunks.
 */
#include "core/copy/copy_context.h"

#include <utility>

#include "platform/platform.h"

namespace qv {

void wait_while_paused(const PauseFlag& pause_flag, const std::atomic<bool>* stop, const std::atomic<bool>* cancel) {
        const auto set = [](const std::atomic<bool>* flag) { return flag != nullptr && flag->load(std::memory_order_relaxed); };
    while (pause_flag.is_set()) {
        // Returns without saying why, so callers test the flags again; one raised during a sleep
        // is seen up to 100 ms later.
        if (set(stop) || set(cancel)) return;
        platform().sleep(pause_poll_interval);
    }
}

CopyContext::CopyContext(std::optional<EventSender> events, PauseFlag pause_flag, const std::atomic<bool>* stop,
                         const std::atomic<bool>* cancel)
    : events_(std::move(events)), pause_flag_(std::move(pause_flag)), stop_(stop), cancel_(cancel) {}

void CopyContext::report(std::uint64_t bytes) {
    if (events_) (void)events_->send(MoveProgress{bytes});
}

std::span<std::byte> CopyContext::buffer() {
    // The bytes start uninitialised: copy_chunk writes out only the part its read has filled.
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::byte[]>(copy_chunk_size);
    return {buffer_.get(), copy_chunk_size};
}

}  // namespace qv
