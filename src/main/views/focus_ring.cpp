/*
 * Collects the enabled widgets of a frame in drawing order and moves the keyboard focus along that
 * list. begin_focus_ring empties it, note_focusable adds the item just submitted, and move_focus
 * runs after drawing because it needs the complete list.
 */
#include "main/views/focus_ring.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace qv {

namespace {

struct Stop {
    ImGuiID id;
    ImGuiWindow* window;
    ImRect rect;
};

std::vector<Stop> g_stops;

int index_of(ImGuiID id) {
    for (std::size_t i = 0; i < g_stops.size(); ++i)
        if (g_stops[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

void begin_focus_ring() { g_stops.clear(); }

void note_focusable() {
    const ImGuiContext& g = *GImGui;
    const ImGuiLastItemData& item = g.LastItemData;
    if (item.ID == 0 || (item.InFlags & ImGuiItemFlags_Disabled) != 0) return;
    if (index_of(item.ID) >= 0) return;
    g_stops.push_back(Stop{item.ID, g.CurrentWindow, item.Rect});
}

void move_focus(int steps) {
    if (steps == 0 || g_stops.empty()) return;
    ImGuiContext& g = *GImGui;
    const int n = static_cast<int>(g_stops.size());
    int at = index_of(g.NavId);
    // With no current stop, a step of 1 then lands on 0 and a step of -1 on n - 1.
    if (at < 0) at = steps > 0 ? -1 : 0;
    // Adding n lifts a negative remainder: at 0, steps -1, n 5 gives 4.
    const int next = ((at + steps) % n + n) % n;
    const Stop& stop = g_stops[static_cast<std::size_t>(next)];
    if (g.ActiveId != 0 && g.ActiveId != stop.id) ImGui::ClearActiveID();
    ImGui::FocusWindow(stop.window);
    ImGui::SetFocusID(stop.id, stop.window);
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    ImGui::ScrollToBringRectIntoView(stop.window, stop.rect);
}

}  // namespace qv
