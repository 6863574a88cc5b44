/*
 * Turns the job figures in AppState into fractions, captions and bars for a scan, a move or a
 * recovery. draw_progress_panel picks the layout by busy_kind; a move gets the overall bar, a row
 * on its state and then the current folder with its own bar. Some of the fraction and text
 * functions also serve the cells of the folder table. The state is only read here, so each frame
 * shows the figures as they stand.
 */
#include "main/views/progress_panel.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/views/item_probe.h"
#include "main/state/numbers.h"
#include "main/state/status_texts.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {
float ratio(double part, double whole) {
    // A total that is still zero gives an empty bar instead of a division by zero.
    if (whole == 0) return 0.0f;
    // Capped, so a part above its whole, such as 120 of 100, gives a full bar.
    return std::min(static_cast<float>(part) / static_cast<float>(whole), 1.0f);
}
}  // namespace

float scan_fraction(const AppState& s) {
    return ratio(static_cast<double>(s.scan_done), static_cast<double>(s.scan_total));
}

float move_fraction(const AppState& s) {
    return ratio(static_cast<double>(s.copied_bytes), static_cast<double>(s.total_bytes));
}

std::string scan_bar_text(const AppState& s) { return fmt::format("{}/{}", s.scan_done, s.scan_total); }

std::string move_bar_text(float fraction) {
    // Truncated, not rounded: 0.999 shows as 99%.
    return fmt::format("{}%", static_cast<int>(fraction * 100.0f));
}

std::string move_sizes_text(const AppState& s) {
    return fmt::format("{}/{}", format_size(s.copied_bytes), format_size(s.total_bytes));
}

namespace {
// Speed and time left before the first estimate.
constexpr std::string_view unknown_figure = "–";
// A speed of zero means no estimate. The time left depends on the same test, so eta_secs is not
// shown while the speed is unknown.
bool rate_known(const AppState& s) { return s.speed > 0.0; }
}  // namespace

std::string move_speed_text(const AppState& s) {
    if (!rate_known(s)) return speed_text(s.language, unknown_figure);
    return speed_text(s.language, format_size(saturating_u64(s.speed)) + "/s");
}

std::string move_eta_text(const AppState& s) {
    if (!rate_known(s)) return eta_text(s.language, unknown_figure);
    return eta_text(s.language, format_duration(s.eta_secs));
}

std::string_view move_step_caption(const AppState& s) {
    // Tested before the step, so a pause hides the step's caption. Where the step cannot pause
    // yet, the caption says the pause is pending.
    if (s.paused) return step_can_pause(s) ? caption::paused : caption::pause_pending;
    switch (s.move_step) {
        // An empty caption stands for plain copying; draw_move_state_row then shows sizes, speed
        // and time instead.
        case MoveStep::copying: return {};
        case MoveStep::last_pass: return caption::step_last_pass;
        case MoveStep::linking: return caption::step_linking;
        case MoveStep::freeing: return caption::step_freeing;
    }
    return {};
}

// Null once move_next is past the last work item, also when there is no work. The pointer goes
// into s.move_work and must not outlive a change to that vector.
const MoveItem* current_move_item(const AppState& s) {
    return s.move_next < s.move_work.size() ? &s.move_work[s.move_next] : nullptr;
}

bool step_progress_known(const AppState& s) { return s.move_step == MoveStep::freeing && s.step_total > 0; }

float row_fraction(const AppState& s) {
    const MoveItem* item = current_move_item(s);
    // The subtraction below is unsigned: a copied count under the row's start would wrap round to
    // a huge value, so it counts as no progress.
    if (!item || s.copied_bytes < s.row_start_bytes) return 0.0f;
    // With 700 bytes copied in all, a row start of 500 and a folder of 400, the row stands at 0.5.
    return ratio(static_cast<double>(s.copied_bytes - s.row_start_bytes), static_cast<double>(item->folder.size));
}

float freeing_fraction(const RowState& row, const FolderItem& folder) {
    return ratio(static_cast<double>(row.freed_bytes), static_cast<double>(folder.size));
}

namespace {
// What the old copies being deleted in this run hold.
std::uint64_t bytes_to_free(const AppState& s) {
    std::uint64_t total = 0;
    for (const auto& item : s.move_work) {
        const RowState* row = row_state(s, item.folder.path);
        // The second condition keeps a folder in the total once its freeing flag is off, as long
        // as some of its bytes were freed.
        if (row && (row->freeing || row->freed_bytes > 0)) total += item.folder.size;
    }
    return total;
}
}  // namespace

std::string freed_text(const AppState& s) {
    return tr(caption::freed_so_far, {format_size(s.freed_bytes), format_size(bytes_to_free(s))});
}

namespace {
// note_item describes the item submitted last, so it has to follow the text directly.
void label(std::string_view id, const std::string& s) {
    text(s);
    note_item(id, s);
}
}  // namespace

// Which folder the move works on and how far it is.
void draw_current_folder(const AppState& s) {
    const MoveItem* item = current_move_item(s);
    if (!item) return;
    ImGui::AlignTextToFramePadding();
    label("current", tr(caption::moving_folder, {item->folder.name}));
    ImGui::SameLine();
    const float row = row_fraction(s);
    const std::string bar = move_bar_text(row);
    ImGui::ProgressBar(row, ImVec2(-FLT_MIN, 0), bar.c_str());
    note_item("row_progress", bar);
}

void draw_move_stats_row(const AppState& s) {
    label("sizes", move_sizes_text(s));
    ImGui::SameLine();
    label("speed", move_speed_text(s));
    ImGui::SameLine();
    label("eta", move_eta_text(s));
}

namespace {
// The figures while the copy runs; else what the move does or waits for.
void draw_move_state_row(const AppState& s) {
    // The order of the tests sets the priority: a confirmed close comes before the freeing text,
    // and that before any pause or step caption.
    if (s.close == CloseStage::stopping) return label("paused", tr(caption::stopping));
    if (only_freeing_left(s)) {
        label("step", tr(caption::step_freeing));
        ImGui::SameLine();
        label("freed", freed_text(s));
        ImGui::SameLine(0, 24);
        weak_text(tr(caption::freeing_no_pause));
        return;
    }
    const std::string_view step = move_step_caption(s);
    if (step.empty()) return draw_move_stats_row(s);
    // A pause that is still pending is noted as "paused" too, since the id goes by the request and
    // not by the caption.
    label(s.paused ? "paused" : "step", tr(step));
    if (step_progress_known(s)) {
        ImGui::SameLine(0, 24);
        label("step_progress", tr(caption::step_freed, {std::to_string(s.step_done), std::to_string(s.step_total)}));
    }
    const std::string reason = move_button_reason(s);
    if (reason.empty()) return;
    ImGui::SameLine(0, 24);
    weak_text(reason);
    note_item("cannot_pause", reason);
}
// The window answers while an earlier run's leftovers are settled.
void draw_recovery(const AppState& s) {
    // Until a place is known only the general caption is shown; after that its path and the count
    // removed.
    const std::string text = s.recovery_place.empty()
                                 ? tr(caption::recovering)
                                 : tr(caption::recovering_copy,
                                                      {path_text(s.recovery_place), std::to_string(s.recovery_removed)});
    weak_text(text);
    note_item("recovering", text);
}

}  // namespace

void draw_progress_panel(const AppState& s) {
    // In ImGui a width of -FLT_MIN stretches the bar to the right edge of the content region.
    const ImVec2 full_width(-FLT_MIN, 0);
    switch (s.busy_kind) {
        case BusyKind::Scan: {
            const std::string bar = scan_bar_text(s);
            ImGui::ProgressBar(scan_fraction(s), full_width, bar.c_str());
            note_item("progress", bar);
            label("analyzing", analyzing_text(s.language, s.scan_current));
            break;
        }
        case BusyKind::Move: {
            const float fraction = move_fraction(s);
            const std::string bar = move_bar_text(fraction);
            ImGui::ProgressBar(fraction, full_width, bar.c_str());
            note_item("progress", bar);
            draw_move_state_row(s);
            draw_current_folder(s);
            break;
        }
        case BusyKind::Recover:
            draw_recovery(s);
            break;
        // Listed by name with no default case, so a compiler can warn when a new BusyKind is not
        // handled here.
        case BusyKind::Idle:
            break;
    }
}

}  // namespace qv
