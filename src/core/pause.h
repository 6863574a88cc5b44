#pragma once

#include <atomic>
#include <memory>

namespace qv {

// Shared between the window (writer) and the copy code (reader); true means paused.
using PauseFlag = std::shared_ptr<std::atomic<bool>>;

inline PauseFlag make_pause_flag() { return std::make_shared<std::atomic<bool>>(false); }

// Set by the window when the user confirmed closing during a move: the move
// stops at the next file, removes its own staging copy and finishes.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag make_cancel_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace qv
