#include <imgui.h>

#include <string>

#include "core/i18n/i18n.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/views/item_probe.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

constexpr const char* dialog_id = "###close_dialog";

void draw_question(AppState& s) {
    const std::string question = tr(only_freeing_left(s) ? caption::close_question_freeing : caption::close_question);
    wrapped_text(question, ImGui::GetFontSize() * 28);
    note_item("close_question", question);
    const std::string stop = tr(caption::close_confirm);
    if (ImGui::Button(labelled(stop, "close_confirm").c_str())) confirm_close(s);
    note_item("close_confirm", stop);
    ImGui::SameLine();
    // Paused, "keep moving" would be untrue: the choice is to resume.
    const bool paused = s.paused;
    const std::string keep = tr(paused ? caption::resume : caption::close_cancel);
    if (ImGui::Button(labelled(keep, "close_cancel").c_str())) {
        cancel_close(s);
        if (paused) toggle_pause(s);
        ImGui::CloseCurrentPopup();
    }
    note_item("close_cancel", keep);
}

}  // namespace

void draw_close_dialog(AppState& s) {
    // The move ended while the question was shown: there is nothing left to stop.
    if (s.close == CloseStage::asked && s.busy_kind != BusyKind::Move) cancel_close(s);
    if (s.close != CloseStage::open && !ImGui::IsPopupOpen(dialog_id)) ImGui::OpenPopup(dialog_id);
    const std::string title = tr(caption::close_title) + dialog_id;
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    if (s.close == CloseStage::stopping) {
        const std::string stopping = tr(caption::stopping);
        text(stopping);
        note_item("closing", stopping);
    } else if (s.close == CloseStage::asked) {
        draw_question(s);
    } else {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace qv
