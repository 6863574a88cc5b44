#pragma once
// Switches one thread sets and another reads at its next step. Each is its
// own type: a pause cannot be handed where a stop is asked for.

#include <atomic>
#include <memory>

namespace qv {

template <class Tag>
class SharedSwitch {
public:
    // Never set: nothing can set it either.
    SharedSwitch() = default;
    static SharedSwitch make() { return SharedSwitch(std::make_shared<std::atomic<bool>>(false)); }

    bool is_set() const { return state_ && state_->load(std::memory_order_acquire); }
    void set(bool on = true) const {
        if (state_) state_->store(on, std::memory_order_release);
    }
    // For a reader that polls it in a loop it does not own.
    const std::atomic<bool>* get() const { return state_.get(); }
    // For the one writer that cannot take this type: a signal handler.
    const std::shared_ptr<std::atomic<bool>>& shared() const { return state_; }
    // Two are equal when they are one switch.
    bool operator==(const SharedSwitch&) const = default;

private:
    explicit SharedSwitch(std::shared_ptr<std::atomic<bool>> state) : state_(std::move(state)) {}
    std::shared_ptr<std::atomic<bool>> state_;
};

// Set by the window while the user holds the move; the copy waits at its next chunk.
using PauseFlag = SharedSwitch<struct PauseTag>;
inline PauseFlag make_pause_flag() { return PauseFlag::make(); }

// Set when the user confirmed closing during a move, or by a signal: the move
// stops at the next file, removes its own staging copy and finishes.
using CancelFlag = SharedSwitch<struct CancelTag>;
inline CancelFlag make_cancel_flag() { return CancelFlag::make(); }

}  // namespace qv
