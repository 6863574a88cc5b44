#include <imgui.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/i18n/i18n.h"
#include "core/version.h"
#include "main/state/captions.h"
#include "main/views/item_probe.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

constexpr int min_workers = 2;
constexpr int max_workers = 16;

void draw_auto_kill_option(AppState& s) {
    const std::string caption = tr(caption::auto_kill);
    ImGui::Checkbox(labelled(caption, "auto_kill").c_str(), &s.auto_kill);
    note_item("auto_kill", caption);
}

void draw_worker_slider(AppState& s) {
    int workers = static_cast<int>(std::min<std::size_t>(s.worker_count, INT_MAX));
    ImGui::SetNextItemWidth(200);
    bool changed = ImGui::SliderInt("##workers", &workers, min_workers, max_workers, "", ImGuiSliderFlags_AlwaysClamp);
    // The value beside the slider, editable by typing or dragging.
    ImGui::SameLine();
    ImGui::SetNextItemWidth(60);
    changed |= ImGui::DragInt("##workers_value", &workers, 0.1f, min_workers, max_workers, "%d",
                              ImGuiSliderFlags_AlwaysClamp);
    if (changed) s.worker_count = static_cast<std::size_t>(std::clamp(workers, min_workers, max_workers));
    note_item("workers", std::to_string(s.worker_count));
}

// Which build the user runs, for a report of a fault.
void draw_version() {
    const std::string version = std::string("Quorvane ") + app_version();
    ImGui::SameLine();
    ImGui::TextDisabled("%s", version.c_str());
    note_item("version", version);
}

// The progress panel and the status line take the same fixed height, so
// nothing below moves when a job starts or ends; a long status scrolls.
void draw_progress_or_status(AppState& s) {
    const float height = ImGui::GetFrameHeightWithSpacing() * 3;
    ImGui::BeginChild("##progress_area", ImVec2(0, height));
    if (s.busy()) {
        draw_progress_panel(s);
    } else {
        wrapped_text(s.status);
        note_item("status", s.status);
    }
    ImGui::EndChild();
}

}  // namespace

void draw_parallel_copy_row(AppState& s) {
    const std::string caption = tr(caption::parallel_copy);
    ImGui::Checkbox(labelled(caption, "parallel_copy").c_str(), &s.parallel_copy);
    note_item("parallel_copy", caption);
    ImGui::SameLine();
    text(caption::hint_mark);
    note_item("hint", caption::hint_mark);
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        const std::string hint = tr(caption::parallel_hint);
        text(hint);
        note_item("hint_tooltip", hint);
        ImGui::EndTooltip();
    }
    if (s.parallel_copy) {
        ImGui::SameLine();
        draw_worker_slider(s);
    }
}

void draw_body(AppState& s, UiContext& ui) {
    draw_control_row(s, ui);
    text(tr(caption::steps));
    draw_version();
    ImGui::Separator();
    draw_target_panel(s);
    draw_auto_kill_option(s);
    draw_parallel_copy_row(s);
    ImGui::Separator();
    draw_progress_or_status(s);
    ImGui::Separator();
    draw_relocated_section(s, ui);
    draw_folder_table(s, ui);
}

}  // namespace qv
