#pragma once
// The figures the progress panel shows, computed afresh from the state.

#include <string>
#include <string_view>

#include "main/state/app_state.h"

namespace qv {

// done / total, 0 for no total, at most 1.
float scan_fraction(const AppState& state);
// copied / total, 0 for no total, at most 1.
float move_fraction(const AppState& state);
std::string scan_bar_text(const AppState& state);     // 7/23
std::string move_bar_text(float fraction);            // 42%
std::string move_sizes_text(const AppState& state);   // 1.25 GB/12.40 GB
std::string move_speed_text(const AppState& state);   // Speed: 85.31 MB/s
std::string move_eta_text(const AppState& state);     // ETA: 2m 26s
// What the move does after the copy, or the pause; empty while it copies.
std::string_view move_step_caption(const AppState& state);
// The step under way tells how far it is (the freeing of the old copy).
bool step_progress_known(const AppState& state);
// How far the folder the move works on is: its bytes copied against its size
// (the step after the copy tells its own progress beside its name).
float row_fraction(const AppState& state);
// How much of a moved folder's old copy is gone, against the folder's size.
float freeing_fraction(const RowState& row, const FolderItem& folder);
// The old copies of this run deleted so far, against their folders' sizes: 12.0 MB/1.25 GB.
std::string freed_text(const AppState& state);
// The folder the move works on; nothing between folders and after the last.
const MoveItem* current_move_item(const AppState& state);

}  // namespace qv
