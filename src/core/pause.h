#pragma once

#include <atomic>
#include <memory>

namespace qv {

// Shared between the window (writer) and the copy code (reader); true means paused.
using PauseFlag = std::shared_ptr<std::atomic<bool>>;

inline PauseFlag make_pause_flag() { return std::make_shared<std::atomic<bool>>(false); }

}  // namespace qv
