#pragma once

#include <cstddef>

#include "core/events.h"
#include "main/state/app_state.h"

namespace qv {

// What one worker message changes in the window's state.
void apply_event(AppState& state, WorkerEvent event);

// Most messages one frame applies. Copy workers can send faster than one
// thread takes them one at a time: a drain that waits for an empty channel
// would hold the frame, and every click, until the copy ends.
inline constexpr std::size_t events_per_frame = 20000;

// Applies the messages waiting in the channel, in arrival order, at most
// `events_per_frame`. True when more may wait for the next frame.
bool drain_events(AppState& state);

}  // namespace qv
