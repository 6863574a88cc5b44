#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/i18n/i18n.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/views/item_probe.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

const ImVec2 command_size(130, 36);

// At least the command size, wider when the caption needs it.
ImVec2 fitted(const std::string& caption) {
    const float text_width = ImGui::CalcTextSize(caption.c_str()).x + ImGui::GetStyle().FramePadding.x * 2;
    return ImVec2(std::max(command_size.x, text_width), command_size.y);
}

bool command_button(std::string_view id, const std::string& caption, ImVec2 size, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(labelled(caption, id).c_str(), size);
    note_item(id, caption);
    ImGui::EndDisabled();
    return clicked;
}

std::string_view language_name(Language l) {
    return l == Language::Chinese ? caption::chinese_name : caption::english_name;
}

void draw_language_selector(AppState& s) {
    Language chosen = s.language;
    ImGui::SetNextItemWidth(110);
    const std::string preview(language_name(s.language));
    // As tall as the buttons beside it.
    const float pad_y = std::max(0.0f, (command_size.y - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad_y));
    const bool open = ImGui::BeginCombo("##language", preview.c_str());
    ImGui::PopStyleVar();
    note_item("language", preview);
    if (!s.chinese_font && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("未找到中文字体，无法显示中文").c_str());
    if (open) {
        for (Language l : {Language::Chinese, Language::English}) {
            // Its name and every caption would be drawn as question marks.
            if (l == Language::Chinese && !s.chinese_font) continue;
            const std::string name(language_name(l));
            if (ImGui::Selectable(name.c_str(), l == s.language)) chosen = l;
            note_item(l == Language::Chinese ? "language_zh" : "language_en", name);
        }
        ImGui::EndCombo();
    }
    choose_language(s, chosen);
}

// Pause, Resume or Move Folders. A click acts only as what the button was
// when it was pressed: a move that ends between press and release turns a
// late Pause into nothing rather than a new move.
void draw_move_button(AppState& s, UiContext& ui) {
    const std::string_view meaning = move_caption(s);
    const std::string move = tr(meaning);
    const bool clicked = command_button("move", move, fitted(move), move_enabled(s));
    if (ImGui::IsItemActivated()) s.move_pressed_as = meaning;
    const std::string reason = move_button_reason(s);
    if (!reason.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", reason.c_str());
    if (!clicked || std::exchange(s.move_pressed_as, {}) != meaning) return;
    if (move_button_pauses(s))
        toggle_pause(s);
    else
        start_move(s, ui);
}

}  // namespace

void draw_control_row(AppState& s, UiContext& ui) {
    if (ui.large_font) ImGui::PushFont(ui.large_font);

    const std::string scan = tr(caption::scan);
    if (command_button("scan", scan, fitted(scan), scan_enabled(s))) start_scan(s, ui);

    ImGui::SameLine();
    draw_move_button(s, ui);

    ImGui::SameLine();
    if (command_button("open_log", tr(caption::open_log), command_size, true)) show_log(s, ui);

    ImGui::SameLine();
    draw_language_selector(s);

    if (ui.large_font) ImGui::PopFont();
}

}  // namespace qv
