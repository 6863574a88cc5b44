#pragma once
// Keeping the window's knowledge of the listed folders up to date.

#include "core/events.h"
#include "main/state/app_state.h"
#include "main/state/ui_context.h"

namespace qv {

// A new list: its verdicts, and a new lookup of who uses its folders.
void know_listed(AppState& state);
// Asks a worker who uses the listed folders; the answer is FoldersInUse.
void start_users_lookup(AppState& state, UiContext& ui);
void take_users(AppState& state, FoldersInUse e);
void take_users(AppState& state, FolderUsers e);
// A tick of a warned folder not yet accepted: true, and the question is
// asked instead of ticking.
bool tick_asks(AppState& state, const FolderItem& item);
// The user's answer to that question.
void answer_tick_question(AppState& state, bool tick);

}  // namespace qv
