#pragma once

#include "core/events.h"
#include "main/app_state.h"

namespace qv {

// What one worker message changes in the window's state.
void apply_event(AppState& state, WorkerEvent event);

// Applies every message waiting in the channel, in arrival order.
void drain_events(AppState& state);

}  // namespace qv
