#pragma once
// The commands of the control row and when they are available.

#include <chrono>
#include <string>
#include <string_view>

#include "core/relocate/move.h"
#include "main/state/app_state.h"
#include "main/state/ui_context.h"

namespace qv {

// How long the move button stays inert after a move ends.
inline constexpr std::chrono::milliseconds move_button_rest{1200};

// Idle, or a paused move; never while a scan runs.
bool scan_enabled(const AppState& state);
// Disabled only while a scan owns the window.
bool move_enabled(const AppState& state);
// True when the move button acts as Pause/Resume.
bool move_button_pauses(const AppState& state);
// The step under way waits while paused: the copy and the freeing of the
// old copy do; from the last pass until the link stands the old place is
// empty, so nothing may wait there.
bool step_can_pause(const AppState& state);
// Every folder of the move is copied and linked; old copies are still being deleted.
bool only_freeing_left(const AppState& state);
// Paused, and the step under way has stopped for it.
bool pause_holds(const AppState& state);
// Why the move button does nothing now; empty when it does.
std::string move_button_reason(const AppState& state);
// The caption key of the move button.
std::string_view move_caption(const AppState& state);
// The Move back button of a folder a Repair just linked again rests, where
// a late second click on Repair would land, until the listing after the
// repair has been shown for a moment.
bool move_back_resting(const AppState& state, const std::filesystem::path& link);
// A button rests now and wakes without input: the window must draw on.
bool a_button_rests(const AppState& state);

void start_scan(AppState& state, UiContext& ui);
void start_move(AppState& state, UiContext& ui);
// Returns one relocated folder to its old place on a worker, as a move of
// one folder: the window is busy until MoveFinished.
void start_move_back(AppState& state, UiContext& ui, const RelocatedFolder& folder);
// Puts a relocated folder's link back on a worker (Repair); the answer
// arrives as Repaired. Not while a job holds the window.
void start_repair(AppState& state, UiContext& ui, const RelocatedFolder& folder);
// Settles what an earlier run left unfinished on a worker, before any other
// job; the window draws on and says what it did once Recovered arrives.
void start_recovery(AppState& state, UiContext& ui);
// Lists the relocated folders and their sizes on a worker; the answer
// arrives as RelocatedListed.
void start_relocated_listing(AppState& state, UiContext& ui);
// Also keeps the paused time out of the speed.
void toggle_pause(AppState& state);

// Checks the target root against the ticked folders now.
void refresh_target(AppState& state);
// The edit field's text becomes the target root.
void type_target(AppState& state);
// A moved folder cannot be ticked again.
void set_tick(AppState& state, const FolderItem& item, bool ticked);
void select_all(AppState& state, bool ticked);
// Lists every folder the scan measured, or only the large ones again.
void show_all_folders(AppState& state, bool all);

// How long a confirmed close waits for the move to stop.
inline constexpr std::chrono::seconds close_wait{5};
// The user asked to close: true to close now; during a move it asks first.
bool request_close(AppState& state);
// Closing confirmed: the move is told to stop; the window ends when it has.
void confirm_close(AppState& state);
void cancel_close(AppState& state);
// A confirmed close may end the window: the move stopped or the wait ran out.
bool ready_to_close(const AppState& state);
// The language selector's choice; changes the text table only on a real change.
void choose_language(AppState& state, Language language);
// Opens the file manager on the log, when there is a log; the status line
// names the log, and says so when no file manager took it.
void show_log(AppState& state, const UiContext& ui);
// Opens a folder of the list; the status line names it, and says so when
// no file manager took it.
void show_folder(AppState& state, const UiContext& ui, const std::filesystem::path& folder);

// What the move thread is given: the ticked rows in ascending order and
// copies of the options as they are now.
MoveOptions build_move_options(const AppState& state, std::vector<MoveItem> work, const RedrawRequest& redraw);
std::vector<MoveItem> ticked_rows(const AppState& state);

}  // namespace qv
