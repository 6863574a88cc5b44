#pragma once
// A Dear ImGui context without a window or renderer: frames are laid out
// and rendered to draw lists only, and the mouse is moved and pressed by
// the test.

#include <imgui.h>

#include <string_view>

#include "main/state/app_state.h"
#include "main/views/frame_update.h"
#include "main/views/item_probe.h"
#include "main/state/ui_context.h"

namespace qv::test {

class HeadlessUi {
public:
    HeadlessUi() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60;
        io.IniFilename = nullptr;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        previous_probe_ = set_item_probe(&probe_);
    }
    ~HeadlessUi() {
        set_item_probe(previous_probe_);
        ImGui::DestroyContext(context_);
    }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    void frame(AppState& state, UiContext& ui) {
        probe_.clear();
        ImGui::NewFrame();
        update_frame(state, ui);
        ImGui::Render();
    }

    // Moves to the centre of the item drawn last frame and clicks there.
    void click(std::string_view id, AppState& state, UiContext& ui) { click_at(at(id).centre(), state, ui); }

    void click_at(ImVec2 where, AppState& state, UiContext& ui) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = where;
        frame(state, ui);
        io.MouseDown[0] = true;
        frame(state, ui);
        io.MouseDown[0] = false;
        frame(state, ui);
        frame(state, ui);
    }

    // Presses at `from`, drags to `to`, releases.
    void drag(ImVec2 from, ImVec2 to, AppState& state, UiContext& ui) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        frame(state, ui);
        io.MouseDown[0] = true;
        frame(state, ui);
        io.MousePos = to;
        frame(state, ui);
        io.MouseDown[0] = false;
        frame(state, ui);
    }

    void hover(std::string_view id, AppState& state, UiContext& ui) {
        ImGui::GetIO().MousePos = at(id).centre();
        frame(state, ui);
        frame(state, ui);
    }

    const ProbedItem& at(std::string_view id) const {
        static const ProbedItem none{"(missing)", "", ImVec2(-100, -100), ImVec2(-100, -100), true};
        const ProbedItem* item = probe_.find(id);
        return item ? *item : none;
    }
    bool shown(std::string_view id) const { return probe_.find(id) != nullptr; }
    const std::vector<ProbedItem>& items() const { return probe_.items(); }

private:
    ImGuiContext* context_;
    ItemProbe probe_;
    ItemProbe* previous_probe_ = nullptr;
};

}  // namespace qv::test
