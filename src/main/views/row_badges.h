#pragma once
// The marks a folder row carries before a move.

#include <cstddef>
#include <string>

#include "core/locks/locks.h"
#include "main/state/app_state.h"

namespace qv {

// Drawn on the same line, after the folder's name.
void draw_row_badges(const AppState& state, std::size_t index, const FolderItem& item);
// "chromium (3)", with "+1" for each further program.
std::string users_summary(const ProcessList& users);
// Asks once before a warned folder is ticked.
void draw_tick_question(AppState& state);

}  // namespace qv
