// The question a warned folder's tick asks: the reason, then tick or not.

#include <imgui.h>

#include <string>

#include "core/i18n/i18n.h"
#include "main/views/item_probe.h"
#include "main/state/know_captions.h"
#include "main/state/know_commands.h"
#include "main/views/row_badges.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

// The toolkit takes a widget's identity from "###" onward, so the translated title built below and
// this bare id name the same popup.
constexpr const char* dialog_id = "###tick_question";

}  // namespace

// The popup follows s.know.asking: it is opened while a question stands, and again in the next
// frame if it was closed without an answer. Once BeginPopupModal has returned true, each way out
// must reach EndPopup.
void draw_tick_question(AppState& s) {
    if (s.know.asking && !ImGui::IsPopupOpen(dialog_id)) ImGui::OpenPopup(dialog_id);
    const std::string title = tr(caption::tick_title) + dialog_id;
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    const FolderVerdict* v = s.know.asking ? verdict_of(s.know, *s.know.asking) : nullptr;
    // The question was withdrawn or its folder no longer has a verdict: it is answered with "no",
    // so the popup does not open again for it.
    if (!v) {
        answer_tick_question(s, false);
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const std::string reason = path_text(*s.know.asking) + "\n" + render(v->reason, s.language);
    wrapped_text(reason, ImGui::GetFontSize() * 30);
    note_item("tick_reason", reason);
    const std::string yes = tr(caption::tick_anyway);
    const std::string no = tr(caption::tick_cancel);
    bool answered = false, tick = false;
    if (ImGui::Button(labelled(yes, "tick_anyway").c_str())) answered = tick = true;
    note_item("tick_anyway", yes);
    ImGui::SameLine();
    if (ImGui::Button(labelled(no, "tick_cancel").c_str())) answered = true;
    note_item("tick_cancel", no);
    // Either button ends the question, but only the first sets tick.
    if (answered) {
        answer_tick_question(s, tick);
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace qv
