#include "main/views/frame_update.h"

#include <imgui.h>

#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "main/views/focus_ring.h"
#include "main/state/know_commands.h"
#include "main/views/views.h"

namespace qv {

NextFrame next_frame(const AppState& s) {
    if (s.close == CloseStage::stopping || s.scanning) return NextFrame::soon;
    // A pause asked for where the move cannot stop yet: the move runs on.
    if (s.busy_kind == BusyKind::Move && !pause_holds(s)) return NextFrame::soon;
    // A resting button wakes without input.
    if (a_button_rests(s)) return NextFrame::soon;
    return NextFrame::on_input;
}

void update_frame(AppState& state, UiContext& ui) {
    const bool more_events = drain_events(state);
    if (state.target_stale) refresh_target(state);
    if (state.relocated_stale && !state.busy()) start_relocated_listing(state, ui);
    if (state.know.users_stale && !state.busy()) start_users_lookup(state, ui);

    begin_focus_ring();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    // It scrolls when a small window cannot hold the lists at their least height.
    constexpr ImGuiWindowFlags panel = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##central", nullptr, panel);
    draw_body(state, ui);
    draw_close_dialog(state);
    ImGui::End();
    move_focus(ui.tab_steps);

    // Decided after the commands of this frame ran: their effect must be drawn.
    ui.wish = FrameWish{more_events ? NextFrame::at_once : next_frame(state), ready_to_close(state)};
}

}  // namespace qv
