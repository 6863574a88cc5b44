#pragma once

#include "main/state/app_state.h"
#include "main/shell/frame_pacing.h"
#include "main/state/ui_context.h"

namespace qv {

// One frame: applies every waiting worker message, lays out the body over
// the whole window, and says in `ui.wish` when the next frame is due.
void update_frame(AppState& state, UiContext& ui);

// Frames follow within a tenth of a second while a job's figures move and
// while a confirmed close waits for the move; a paused move draws nothing.
NextFrame next_frame(const AppState& state);

}  // namespace qv
