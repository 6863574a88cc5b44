#pragma once
// The window's views: plain functions of the application state, called
// every frame inside the toolkit's current window.

#include <cstddef>
#include <cstdint>

#include "core/folder.h"
#include "main/state/app_state.h"
#include "main/state/ui_context.h"

namespace qv {

void draw_body(AppState& state, UiContext& ui);
void draw_control_row(AppState& state, UiContext& ui);
// The target root (typed or picked), its file system, free space and warnings.
void draw_target_panel(AppState& state);
void draw_target_root_row(AppState& state);
void draw_parallel_copy_row(AppState& state);
void draw_progress_panel(const AppState& state);
void draw_move_stats_row(const AppState& state);
void draw_current_folder(const AppState& state);
// Select all / none, then the folders grouped by root with their totals.
void draw_folder_table(AppState& state, const UiContext& ui);
void draw_selection_row(AppState& state);
void draw_folder_row(AppState& state, const UiContext& ui, std::size_t index, const FolderItem& item,
                     std::uint64_t largest);
// The relocated folders with a "move back" each; nothing when there are
// none, a short note while the first listing is measured.
void draw_relocated_section(AppState& state, UiContext& ui);
// Asks before a close during a move ends it.
void draw_close_dialog(AppState& state);

}  // namespace qv
