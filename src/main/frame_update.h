#pragma once

#include "main/app_state.h"
#include "main/ui_context.h"

namespace qv {

// One frame: applies every waiting worker message, asks for the next frame
// at once while a move runs, and lays out the body over the whole window.
void update_frame(AppState& state, UiContext& ui);

}  // namespace qv
