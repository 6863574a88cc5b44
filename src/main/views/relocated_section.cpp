// The folders that live under a target root, each with its target, size,
// health and a "move back" button (or "Repair" where a link was lost); the
// list comes from a worker (RelocatedListed).

#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/health/folder_health.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/views/item_probe.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

void draw_move_back_button(AppState& s, UiContext& ui, const std::string& row, const RelocatedFolder& folder) {
    // No move back while a job holds the window, nor of the folder the last
    // one took home until the new listing shows where it is.
    const auto* moved_back = action_on<MovingBack>(s.relocated_action);
    ImGui::BeginDisabled(s.busy() || action_on<Repairing>(s.relocated_action) ||
                         (s.relocated_pending && moved_back && folder.link == *moved_back) ||
                         move_back_resting(s, folder.link));
    const std::string caption = tr(caption::move_back);
    // The list may change under the click (a finished job marks it stale): act on a copy.
    if (ImGui::Button(labelled(caption, "move_back").c_str())) start_move_back(s, ui, RelocatedFolder(folder));
    note_item("move_back" + row, caption);
    ImGui::EndDisabled();
}

void draw_repair_button(AppState& s, UiContext& ui, const std::string& row, const RelocatedFolder& folder) {
    // One repair at a time, and none under a move.
    ImGui::BeginDisabled(s.busy() || action_on<Repairing>(s.relocated_action) || s.relocated_stale ||
                         s.relocated_pending);
    const std::string caption = tr(caption::repair);
    if (ImGui::Button(labelled(caption, "repair").c_str())) start_repair(s, ui, RelocatedFolder(folder));
    note_item("repair" + row, caption);
    ImGui::EndDisabled();
}

void draw_relocated_row(AppState& s, UiContext& ui, std::size_t index, const RelocatedFolder& folder) {
    ImGui::PushID(static_cast<int>(index));
    const std::string row = std::to_string(index);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    // Long paths are cut, whole on hover: the button stays in view.
    const std::string link_text = path_text(folder.link);
    float width = ImGui::GetContentRegionAvail().x;
    text(link_text);
    note_item("relocated_path" + row, link_text);
    tip_if_cut(link_text, width, "relocated_path_tooltip" + row);
    ImGui::TableSetColumnIndex(1);
    const std::string target_text = path_text(folder.target);
    width = ImGui::GetContentRegionAvail().x;
    text(target_text);
    note_item("relocated_target" + row, target_text);
    tip_if_cut(target_text, width, "relocated_target_tooltip" + row);
    ImGui::TableSetColumnIndex(2);
    const std::string size_text = format_size(folder.size);
    text(size_text);
    note_item("relocated_size" + row, size_text);
    ImGui::TableSetColumnIndex(3);
    if (can_repair(folder.health)) {
        draw_repair_button(s, ui, row, folder);
    } else if (folder.health == FolderHealth::healthy) {
        draw_move_back_button(s, ui, row, folder);
    }
    // Last: the longest text, wrapped at the window's edge.
    ImGui::TableSetColumnIndex(4);
    const std::string state_text = folder.health == FolderHealth::healthy
                                       ? tr(caption::healthy)
                                       : health_text(folder.health, folder.link, folder.target, folder.backup);
    if (folder.health == FolderHealth::healthy) text(state_text);
    else warning_text(state_text, folder.health != FolderHealth::partly_moved);
    note_item("relocated_state" + row, state_text);
    ImGui::PopID();
}

// Its rows, but at most a third of the height left: the folder list
// below keeps the rest and stays usable in the smallest window.
float relocated_height(std::size_t rows) {
    const float row = ImGui::GetFrameHeight() + ImGui::GetStyle().CellPadding.y * 2;
    const float wanted = row * static_cast<float>(rows + 1) + ImGui::GetStyle().ItemSpacing.y;
    return std::max(row * 2, std::min(wanted, ImGui::GetContentRegionAvail().y / 3));
}

}  // namespace

void draw_relocated_section(AppState& s, UiContext& ui) {
    if (s.relocated.empty()) {
        // The header's line is kept, so the list below stays put when the
        // first folder is moved or measured.
        const float line = ImGui::GetFrameHeight();
        // The first listing, or the first after none, is still being measured.
        if (s.relocated_pending) {
            ImGui::AlignTextToFramePadding();
            const std::string measuring = tr(caption::relocated_measuring);
            weak_text(measuring);
            note_item("relocated_measuring", measuring);
        } else {
            ImGui::Dummy(ImVec2(0, line));
        }
        return;
    }
    const std::string title = tr(caption::relocated_title);
    const bool open = ImGui::CollapsingHeader(labelled(title, "relocated").c_str());
    note_item("relocated", title);
    // Opened, it shows how the links stand now, not at the last listing.
    if (open && ImGui::IsItemToggledOpen() && !s.busy()) start_relocated_listing(s, ui);
    if (!open) return;
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                      ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("##relocated", 5, flags, ImVec2(0, relocated_height(s.relocated.size())))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(tr(caption::col_path).c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(tr(caption::col_target).c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(tr(caption::col_size).c_str());
    ImGui::TableSetupColumn("##action");
    // What is left of the width: a long state text wraps there.
    ImGui::TableSetupColumn(tr(caption::col_status).c_str(), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < s.relocated.size(); ++i) draw_relocated_row(s, ui, i, s.relocated[i]);
    ImGui::EndTable();
}

}  // namespace qv
