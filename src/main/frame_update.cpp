#include "main/frame_update.h"

#include <imgui.h>

#include "main/apply_event.h"
#include "main/views.h"

namespace qv {

void update_frame(AppState& state, UiContext& ui) {
    drain_events(state);
    // The copy code asks for no redraws itself; continuous frames keep the
    // figures moving and apply its messages promptly.
    ui.frame_again = state.busy_kind == BusyKind::Move;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    constexpr ImGuiWindowFlags panel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##central", nullptr, panel);
    draw_body(state, ui);
    ImGui::End();
}

}  // namespace qv
