#pragma once
// The commands of the control row and when they are available.

#include <string_view>

#include "core/mover/move.h"
#include "main/app_state.h"
#include "main/ui_context.h"

namespace qv {

// Idle, or a paused move; never while a scan runs.
bool scan_enabled(const AppState& state);
// Disabled only while a scan owns the window.
bool move_enabled(const AppState& state);
// True when the move button acts as Pause/Resume.
bool move_button_pauses(const AppState& state);
// The caption key of the move button.
std::string_view move_caption(const AppState& state);

void start_scan(AppState& state, UiContext& ui);
void start_move(AppState& state, UiContext& ui);
void toggle_pause(AppState& state);
// The language selector's choice; changes the text table only on a real change.
void choose_language(AppState& state, Language language);
// Opens the file manager on the log, when there is a log.
void show_log();

// What the move thread is given: the ticked rows in ascending order and
// copies of the options as they are now.
MoveOptions build_move_options(const AppState& state, std::vector<MoveItem> work, const RedrawRequest& redraw);
std::vector<MoveItem> ticked_rows(const AppState& state);

}  // namespace qv
