/*
 * Turns the scan and move counters of the application state into the progress bar and captions of
 * the running job. draw_progress_panel picks the layout by busy_kind. The text and fraction
 * functions only read the state, and each string drawn is also passed to note_item under a fixed
 * id.
 */
#include "main/progress_panel.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "core/format.h"
#include "main/item_probe.h"
#include "main/numbers.h"
#include "main/status_texts.h"
#include "main/views.h"
#include "main/widgets.h"

namespace qv {

namespace {
// A total of zero gives an empty bar instead of a division by zero. A part beyond its total is
// capped, so 12 of 10 gives 1.0.
float ratio(double part, double whole) {
    if (whole == 0) return 0.0f;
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

// The cast drops decimals rather than rounding: 0.999 shows as 99%.
std::string move_bar_text(float fraction) {
    return fmt::format("{}%", static_cast<int>(fraction * 100.0f));
}

std::string move_sizes_text(const AppState& s) {
    return fmt::format("{}/{}", format_size(s.copied_bytes), format_size(s.total_bytes));
}

std::string move_speed_text(const AppState& s) {
    return speed_text(s.language, format_size(saturating_u64(s.speed)));
}

std::string move_eta_text(const AppState& s) { return eta_text(s.language, format_duration(s.eta_secs)); }

namespace {
void label(std::string_view id, const std::string& s) {
    text(s);
    note_item(id, s);
}
}  // namespace

void draw_move_stats_row(const AppState& s) {
    label("sizes", move_sizes_text(s));
    ImGui::SameLine();
    label("speed", move_speed_text(s));
    ImGui::SameLine();
    label("eta", move_eta_text(s));
}

void draw_progress_panel(const AppState& s) {
    // ImGui measures a negative width from the right edge, so -FLT_MIN fills the row; height 0
    // takes the default.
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
            // Computed once, so the bar and its percentage agree.
            const float fraction = move_fraction(s);
            const std::string bar = move_bar_text(fraction);
            ImGui::ProgressBar(fraction, full_width, bar.c_str());
            note_item("progress", bar);
            draw_move_stats_row(s);
            break;
        }
        case BusyKind::Idle:
            break;
    }
}

}  // namespace qv
