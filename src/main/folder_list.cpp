#include <fmt/format.h>
#include <imgui.h>

#include <string>

#include "core/format.h"
#include "main/captions.h"
#include "main/item_probe.h"
#include "main/shell_actions.h"
#include "main/views.h"
#include "main/widgets.h"

namespace qv {

void draw_folder_row(AppState& s, std::size_t index, const FolderItem& item) {
    ImGui::PushID(static_cast<int>(index));
    const std::string row = std::to_string(index);

    bool ticked = s.selected.contains(index);
    ImGui::BeginDisabled(s.busy);
    if (ImGui::Checkbox("##tick", &ticked)) {
        if (ticked)
            s.selected.insert(index);
        else
            s.selected.erase(index);
    }
    note_item("tick" + row, "");
    ImGui::EndDisabled();

    ImGui::SameLine();
    if (link("name" + row, fmt::format("{} ({})", item.name, format_size(item.size)))) reveal_folder(item.path);
    ImGui::SameLine();
    weak_text(fmt::format("[{}]", root_kind_text(item.kind)));
    ImGui::SameLine();
    if (link("path" + row, path_text(item.path))) reveal_folder(item.path);
    if (s.moved.contains(index)) {
        ImGui::SameLine();
        text(caption::moved_mark);
        note_item("moved" + row, caption::moved_mark);
    }
    ImGui::PopID();
}

void draw_folder_list(AppState& s) {
    ImGui::BeginChild("##folders", ImVec2(0, 0), false, ImGuiWindowFlags_None);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        ImGui::AlignTextToFramePadding();
        draw_folder_row(s, i, s.items[i]);
    }
    ImGui::EndChild();
}

}  // namespace qv
