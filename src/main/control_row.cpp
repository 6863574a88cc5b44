#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/i18n/i18n.h"
#include "main/captions.h"
#include "main/commands.h"
#include "main/item_probe.h"
#include "main/views.h"
#include "main/widgets.h"

namespace qv {

namespace {

const ImVec2 command_size(130, 36);

// At least the command size, wider when the caption needs it.
ImVec2 fitted(const std::string& caption) {
    // Padding counts on both sides: a caption of 140 with a padding of 8 gives 156, while one of
    // 60 gives 76 and the button stays at 130.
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
    // Popped before the list is drawn, so only the closed selector gets the tall padding and not
    // the entries.
    ImGui::PopStyleVar();
    note_item("language", preview);
    if (open) {
        for (Language l : {Language::Chinese, Language::English}) {
            const std::string name(language_name(l));
            if (ImGui::Selectable(name.c_str(), l == s.language)) chosen = l;
            note_item(l == Language::Chinese ? "language_zh" : "language_en", name);
        }
        ImGui::EndCombo();
    }
    // Applied after the selector is finished, so the language does not change while its entries
    // are being drawn.
    choose_language(s, chosen);
}

}  // namespace

void draw_control_row(AppState& s, UiContext& ui) {
    if (ui.large_font) ImGui::PushFont(ui.large_font);

    const std::string scan = tr(caption::scan);
    if (command_button("scan", scan, fitted(scan), scan_enabled(s))) start_scan(s, ui);

    ImGui::SameLine();
    const std::string move = tr(move_caption(s));
    if (command_button("move", move, fitted(move), move_enabled(s))) {
        if (move_button_pauses(s))
            toggle_pause(s);
        else
            start_move(s, ui);
    }

    ImGui::SameLine();
    if (command_button("open_log", tr(caption::open_log), command_size, true)) show_log();

    ImGui::SameLine();
    draw_language_selector(s);

    if (ui.large_font) ImGui::PopFont();
}

}  // namespace qv
