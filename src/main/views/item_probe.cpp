/*
 * Passes a noted widget on to the focus ring, the drawn-text watch and the installed probe.
 * note_item reads ImGui's last item, so it has to run after its widget is submitted and before the
 * next one is.
 */
#include "main/views/item_probe.h"

#include <imgui_internal.h>

#include "main/views/focus_ring.h"

namespace qv {

namespace {
ItemProbe* g_probe = nullptr;
std::function<void(std::string_view)> g_drawn;
}  // namespace

void set_drawn_text_watch(std::function<void(std::string_view)> watch) { g_drawn = std::move(watch); }

void note_drawn_text(std::string_view text) {
    if (g_drawn) g_drawn(text);
}

const ProbedItem* ItemProbe::find(std::string_view id) const {
    for (const auto& item : items_)
        if (item.id == id) return &item;
    return nullptr;
}

ItemProbe* set_item_probe(ItemProbe* probe) {
    ItemProbe* previous = g_probe;
    g_probe = probe;
    return previous;
}

void note_item(std::string_view id, std::string_view caption) {
    note_focusable();
    note_drawn_text(caption);
    // The ring and the text watch are served above even when no probe is installed.
    if (!g_probe) return;
    const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
    g_probe->add(ProbedItem{std::string(id), std::string(caption), ImGui::GetItemRectMin(),
                            ImGui::GetItemRectMax(), disabled, GImGui->LastItemData.ID});
}

}  // namespace qv
