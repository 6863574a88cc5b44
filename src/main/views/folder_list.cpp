/*
 * Draws the sortable folder table and the selection controls above it. draw_folder_table declares
 * the columns, takes over a changed sort choice, finds the largest size, then draws for each root
 * kind a totals row followed by that kind's items in the order of s.items. Clicks go out through
 * commands such as set_tick, show_folder and set_sort. Row widgets are noted under ids that end in
 * the item's index in s.items, so those ids follow the list's order, while ImGui's own ids come
 * from the path.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/state/folder_order.h"
#include "main/state/growth_text.h"
#include "main/state/know_captions.h"
#include "main/views/item_probe.h"
#include "main/views/progress_panel.h"
#include "main/views/row_badges.h"
#include "main/desktop/shell_actions.h"
#include "main/views/views.h"
#include "main/views/widgets.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The values serve as ImGui column indices, so their order must match the TableSetupColumn calls
// in setup_columns. column_count stays last so that it equals the number of columns.
enum Column : int { tick_col, name_col, size_col, root_col, path_col, status_col, growth_col, column_count };

// As wide as the longest short status of the current language.
float status_width() {
    float widest = 0;
    for (std::string_view key : {caption::row_waiting, caption::row_moving, caption::row_moved_short,
                                 caption::row_moved_kept, caption::row_failed_short}) {
        // Measured with both the mark and a percentage, though a waiting row shows neither, so
        // that the longest combination still fits.
        const std::string shown = fmt::format("{} {} 100%", caption::moved_mark, tr(key));
        widest = std::max(widest, ImGui::CalcTextSize(shown.c_str()).x);
    }
    return widest + ImGui::GetStyle().CellPadding.x * 2;
}

// "+999.99 MB since 30 days ago" in the current language.
float growth_width() {
    // Both arguments are sample values at the wide end, put through the same translation as real
    // ones, so the width follows the language.
    const std::string widest = tr(caption::growth_since, {"+999.99 MB", tr(caption::days, {"30"})});
    return ImGui::CalcTextSize(widest.c_str()).x + ImGui::GetStyle().CellPadding.x * 2;
}

void setup_columns() {
    // No frozen column and one frozen row: the header stays in view while the list scrolls.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("##tick", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoSort, 24);
    ImGui::TableSetupColumn(tr(caption::col_name).c_str(),
                            ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_PreferSortAscending, 1.0f);
    // The table starts out sorted by this column, largest first, because the default sort takes
    // the preferred direction.
    ImGui::TableSetupColumn(tr(caption::col_size).c_str(),
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_DefaultSort |
                                ImGuiTableColumnFlags_PreferSortDescending,
                            110);
    ImGui::TableSetupColumn(tr(caption::col_root).c_str(),
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortAscending, 70);
    ImGui::TableSetupColumn(tr(caption::col_path).c_str(),
                            ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_PreferSortAscending, 1.6f);
    ImGui::TableSetupColumn(tr(caption::col_status).c_str(),
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortAscending,
                            status_width());
    ImGui::TableSetupColumn(tr(caption::col_growth).c_str(),
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortDescending, growth_width());
    // The header row by hand, so each header is noted like any widget.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    // Relies on column_count matching the columns declared above; the number in the noted id is
    // the Column value, so "header2" is the size.
    for (int column = 0; column < column_count; ++column) {
        ImGui::TableSetColumnIndex(column);
        const char* name = ImGui::TableGetColumnName(column);
        ImGui::TableHeader(name);
        note_item("header" + std::to_string(column), name);
    }
}

SortKey sort_key_of(int column) {
    switch (column) {
        case name_col: return SortKey::name;
        case root_col: return SortKey::root;
        case path_col: return SortKey::path;
        case status_col: return SortKey::status;
        case growth_col: return SortKey::growth;
        // Covers size_col; the tick column also ends here, but its NoSort flag keeps it from being
        // chosen.
        default: return SortKey::size;
    }
}

// The header's sort choice, when the user changed it.
void take_sort(AppState& s) {
    ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs();
    // ImGui sets SpecsDirty on a changed choice and also when the table first appears, so the
    // default sort reaches the state by this path too.
    if (!specs || !specs->SpecsDirty) return;
    if (specs->SpecsCount > 0) {
        // The table does not ask for multi-column sorting, so the first entry is the whole choice.
        const ImGuiTableColumnSortSpecs& spec = specs->Specs[0];
        set_sort(s, sort_key_of(spec.ColumnIndex), spec.SortDirection == ImGuiSortDirection_Descending);
    }
    // ImGui leaves the clearing to the caller; without it set_sort would run again in every frame.
    specs->SpecsDirty = false;
}

// The size with a bar behind it, as long as the size against the largest folder.
void draw_size_cell(const FolderItem& item, std::uint64_t largest) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ImGui::GetFrameHeight();
    // A folder of 50 MB against a largest of 200 MB gives 0.25, a quarter of the cell. If all
    // folders are empty, largest is 0 and the test avoids dividing by it.
    const float share = largest == 0 ? 0.0f : static_cast<float>(static_cast<double>(item.size) / largest);
    ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_PlotHistogram);
    colour.w = 0.35f;
    // Goes into the draw list before the text, which therefore lies on top of the bar.
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width * share, at.y + height),
                                              ImGui::GetColorU32(colour));
    ImGui::AlignTextToFramePadding();
    text(format_size(item.size));
}

// One short line that fits the column; the whole story on hover.
void draw_status_cell(const AppState& s, std::size_t index, const FolderItem& item) {
    const RowState* row = row_state(s, item.path);
    // A folder without a row state leaves its cell empty.
    if (!row) return;
    const std::string n = std::to_string(index);
    ImGui::AlignTextToFramePadding();
    switch (row->status) {
        case RowStatus::waiting:
            weak_text(tr(caption::row_waiting));
            note_item("status" + n, tr(caption::row_waiting));
            break;
        case RowStatus::moving: {
            const std::string_view what = s.paused ? caption::paused : caption::row_moving;
            // row_fraction measures the move's current work item, not the row passed in, so this
            // relies on the moving row being that item.
            const std::string bar = fmt::format("{} {}", tr(what), move_bar_text(row_fraction(s)));
            ImGui::ProgressBar(row_fraction(s), ImVec2(-FLT_MIN, 0), bar.c_str());
            note_item("status" + n, bar);
            break;
        }
        case RowStatus::moved: {
            if (row->freeing) {
                // This bar compares the bytes freed so far with the folder's size, unlike the
                // moving bar, which counts copied bytes.
                const float freed = freeing_fraction(*row, item);
                // Moved already (the link stands); the bar is the old copy going.
                const std::string bar =
                    fmt::format("{} {} {}", caption::moved_mark, tr(caption::step_freeing), move_bar_text(freed));
                ImGui::ProgressBar(freed, ImVec2(-FLT_MIN, 0), bar.c_str());
                note_item("freeing" + n, bar);
                hover_text(tr(caption::row_moved, {path_text(row->destination)}));
                break;
            }
            std::string where = tr(caption::row_moved, {path_text(row->destination)});
            // The skipped count and the kept backup are appended to the destination, so a single
            // tooltip carries whatever applies.
            if (row->skipped_specials > 0) where += tr(caption::row_skipped, {std::to_string(row->skipped_specials)});
            if (!row->backup_kept.empty())
                where += render(say(caption::row_backup_kept, {row->backup_kept}), s.language);
            // Moved, but the old copy still takes its space: shown in the warning colour.
            const bool kept = !row->backup_kept.empty();
            const std::string shown =
                fmt::format("{} {}", caption::moved_mark, tr(kept ? caption::row_moved_kept : caption::row_moved_short));
            if (kept) warning_line(shown, false);
            else text(shown);
            // The noted caption is the bare mark, not the whole text drawn in the cell.
            note_item("moved" + n, caption::moved_mark);
            hover_text(where);
            break;
        }
        case RowStatus::failed: {
            const std::string cause = render(row->cause, s.language);
            warning_line(tr(caption::row_failed_short), true);
            // The cause is noted in place of the short text in the cell, so the probe can read it
            // without hovering.
            note_item("failed" + n, cause);
            hover_text(tr(caption::row_failed, {cause}));
            break;
        }
    }
}

void draw_growth_cell(const FolderItem& item, const std::string& row) {
    const std::string grown = growth_text(item, unix_seconds(platform().system_now()));
    // An empty growth text leaves the cell blank and notes nothing.
    if (grown.empty()) return;
    ImGui::AlignTextToFramePadding();
    weak_text(grown);
    note_item("growth" + row, grown);
}

// Counts and sums the items of one kind on each call, so the totals follow the list as it stands
// in this frame.
void draw_group_row(const AppState& s, RootKind kind) {
    std::size_t count = 0;
    std::uint64_t total = 0;
    for (const auto& item : s.items) {
        if (item.kind != kind) continue;
        ++count;
        total += item.size;
    }
    // A kind without folders gets no row at all.
    if (count == 0) return;
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(name_col);
    ImGui::AlignTextToFramePadding();
    text(root_kind_text(kind));
    ImGui::TableSetColumnIndex(path_col);
    // A single folder has its own caption, which takes only the size.
    const std::string sum = count == 1 ? tr(caption::root_total_one, {format_size(total)})
                                       : tr(caption::root_total, {std::to_string(count), format_size(total)});
    text(sum);
    note_item(kind == RootKind::Local ? "total_local" : "total_roaming", sum);
}

}  // namespace

// `index` is the item's place in s.items. `largest` must be the maximum over the list, since a
// smaller value would draw the size bar past the cell.
void draw_folder_row(AppState& s, const UiContext& ui, std::size_t index, const FolderItem& item,
                     std::uint64_t largest) {
    // Keys the row's widgets by path: "##tick" is then distinct in each row and keeps its identity
    // when sorting moves the row.
    ImGui::PushID(item.path.native().c_str());
    const std::string row = std::to_string(index);
    ImGui::TableNextRow();

    ImGui::TableSetColumnIndex(tick_col);
    // A path can be in s.selected while its item cannot be ticked; the box then shows empty.
    // Checkbox writes to this copy, and the state changes through set_tick.
    bool ticked = s.selected.contains(item.path) && can_tick(s, item);
    ImGui::BeginDisabled(s.busy() || !can_tick(s, item));
    if (ImGui::Checkbox("##tick", &ticked)) set_tick(s, item, ticked);
    note_item("tick" + row, "");
    ImGui::EndDisabled();

    ImGui::TableSetColumnIndex(name_col);
    if (link("name" + row, item.name)) show_folder(s, ui, item.path);
    draw_row_badges(s, index, item);
    ImGui::TableSetColumnIndex(size_col);
    draw_size_cell(item, largest);
    ImGui::TableSetColumnIndex(root_col);
    ImGui::AlignTextToFramePadding();
    weak_text(fmt::format("[{}]", root_kind_text(item.kind)));
    ImGui::TableSetColumnIndex(path_col);
    const std::string path = path_text(item.path);
    // Cut by the column: the whole path on hover.
    const float width = ImGui::GetContentRegionAvail().x;
    if (link("path" + row, path)) show_folder(s, ui, item.path);
    // Uses the width read before the link was drawn, when the cursor still stood at the start of
    // the cell.
    tip_if_cut(path, width, "path_tooltip" + row);
    ImGui::TableSetColumnIndex(status_col);
    draw_status_cell(s, index, item);
    ImGui::TableSetColumnIndex(growth_col);
    draw_growth_cell(item, row);
    ImGui::PopID();
}

void draw_selection_row(AppState& s) {
    // With no folders listed there is nothing to select, and during a job the selection stays
    // fixed.
    ImGui::BeginDisabled(s.busy() || s.items.empty());
    const std::string all = tr(caption::select_all);
    if (ImGui::Button(labelled(all, "select_all").c_str())) select_all(s, true);
    note_item("select_all", all);
    ImGui::SameLine();
    const std::string none = tr(caption::select_none);
    if (ImGui::Button(labelled(none, "select_none").c_str())) select_all(s, false);
    note_item("select_none", none);
    ImGui::EndDisabled();
    ImGui::SameLine();
    // A second scope without the empty-list condition, so this box still works when no folder is
    // listed.
    ImGui::BeginDisabled(s.busy());
    // Checkbox needs a variable to write to; the state itself is left to show_all_folders.
    bool every = s.show_all;
    const std::string show = tr(caption::show_all);
    if (ImGui::Checkbox(labelled(show, "show_all").c_str(), &every)) show_all_folders(s, every);
    note_item("show_all", show);
    hover_text(tr(caption::show_all_hint));
    ImGui::EndDisabled();
}

void draw_folder_table(AppState& s, const UiContext& ui) {
    draw_selection_row(s);
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                      ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY |
                                      ImGuiTableFlags_SizingFixedFit;
    // The rest of the window, which the smallest window still gives the
    // header and a few rows: the list scrolls inside itself, the window not.
    const float least = (ImGui::GetFrameHeight() + ImGui::GetStyle().CellPadding.y * 2) * 3;
    // Never less than three padded rows: a frame height of 20 with a vertical padding of 2 gives
    // (20 + 4) * 3 = 72.
    const float height = std::max(least, ImGui::GetContentRegionAvail().y);
    // A table per language: fixed columns take their width when first shown,
    // and the English texts are wider than the Chinese ones.
    const char* id = s.language == Language::Chinese ? "##folders" : "##folders_en";
    // ImGui allows EndTable only after a BeginTable that returned true, hence the return here.
    if (!ImGui::BeginTable(id, column_count, flags, ImVec2(0, height))) return;
    // The columns must be declared before any row is submitted, and the sort choice refers to them
    // by index.
    setup_columns();
    take_sort(s);
    // Taken over both root kinds, so the size bars of the two groups can be compared with each
    // other.
    std::uint64_t largest = 0;
    for (const auto& item : s.items) largest = std::max(largest, item.size);
    // Sorted by root, the groups follow its direction.
    const bool roaming_first = s.sort_key == SortKey::root && s.sort_descending;
    for (RootKind kind : roaming_first ? std::array{RootKind::Roaming, RootKind::Local}
                                       : std::array{RootKind::Local, RootKind::Roaming}) {
        draw_group_row(s, kind);
        // Runs over the whole list for each kind, so a row's index stays the same whichever group
        // is drawn first.
        for (std::size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i].kind == kind) draw_folder_row(s, ui, i, s.items[i], largest);
    }
    ImGui::EndTable();
    // Called after EndTable, outside the table and the id scopes of its rows.
    draw_tick_question(s);
}

}  // namespace qv
