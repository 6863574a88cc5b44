/*
 * Draws the target area from AppState: the root field with its browse button, the facts about the
 * drive, one line of warnings and the verify checkbox. Facts and warnings are worked out from the
 * TargetReport in s.target and change nothing; edits leave through type_target, apply_folder_pick
 * and s.verify_copy. While s.busy() holds, the inputs are disabled. Warnings are gathered into a
 * list before any is drawn, so an empty list can still take up its line.
 */
#include <fmt/format.h>
#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/state/folder_pick.h"
#include "main/views/item_probe.h"
#include "main/state/know_captions.h"
#include "main/views/views.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

void label(std::string_view id, const std::string& s) {
    text(s);
    note_item(id, s);
}

// File system, free space and what the ticked folders would free.
void draw_target_facts(const AppState& s) {
    // Three cases: a known volume shows its file system and free space, an absolute path without
    // one shows "unknown", and a relative path shows neither, as target_warnings has a message for
    // it. Both drawing branches end in SameLine, so will_free joins their line.
    const TargetReport& t = s.target;
    if (t.volume) {
        std::string where = t.volume->file_system.empty() ? "?" : t.volume->file_system;
        if (!t.volume->mount_point.empty()) where += fmt::format(" ({})", t.volume->mount_point);
        label("target_fs", tr(caption::target_fs, {where}));
        ImGui::SameLine(0, 24);
        label("target_free", tr(caption::target_free, {format_size(t.volume->free_bytes)}));
        ImGui::SameLine(0, 24);
    } else if (!t.relative) {
        weak_text(tr(caption::target_unknown));
        note_item("target_fs", tr(caption::target_unknown));
        ImGui::SameLine(0, 24);
    }
    // An unusable target shows a gain of 0, whatever is ticked.
    label("will_free", tr(caption::will_free, {format_size(t.usable() ? t.ticked_allocated : 0)}));
}

struct Warning {
    std::string id;
    std::string text;
    bool severe;
};

// The drive's own notes, each once; "cannot write here" already said the first.
void add_drive_warnings(const TargetReport& t, std::vector<Warning>& out) {
    // The index in the id is the place in t.drive, not in the output: with cannot_write and three
    // notes, "target_drive1" and "target_drive2" are added. With no notes the loop does not run,
    // even when it starts at 1.
    for (std::size_t i = t.cannot_write ? 1 : 0; i < t.drive.size(); ++i)
        out.push_back({"target_drive" + std::to_string(i), render(t.drive[i].text, current_language()), t.drive[i].refused});
}

// A relative path is reported alone and ends the check. Otherwise the refusals come before the
// milder notes, so they are the last to be cut off when the line is too long. The drive's notes
// close the list with their own severity.
std::vector<Warning> target_warnings(const TargetReport& t) {
    if (t.relative) return {{"target_warning", tr(caption::target_relative), true}};
    std::vector<Warning> out;
    if (t.cannot_write) out.push_back({"target_cannot_write", tr(caption::cannot_write_here), true});
    if (t.same_file_system) out.push_back({"target_warning", tr(caption::target_same_fs), true});
    if (t.too_small()) out.push_back({"target_space", tr(caption::target_too_small, {format_size(t.ticked_bytes)}), true});
    if (!t.exists && !t.cannot_write) out.push_back({"target_missing", tr(caption::target_missing), false});
    if (t.open_to_others) out.push_back({"target_open", tr(caption::target_open_to_others), false});
    add_drive_warnings(t, out);
    return out;
}

// One line, always there: ticking a folder must not push the rows below
// away from the pointer. What does not fit shows on hover.
void draw_target_warnings(const std::vector<Warning>& warnings) {
    ImGui::AlignTextToFramePadding();
    if (warnings.empty()) {
        text(" ");
        return;
    }
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, 24);
        const Warning& w = warnings[i];
        warning_line(w.text, w.severe);
        note_item(w.id, w.text);
        // The text goes in as an argument, not as the format, so a percent sign in it is shown as
        // it is.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", w.text.c_str());
    }
}

void draw_verify_option(AppState& s) {
    const std::string caption = tr(caption::verify_copy);
    ImGui::BeginDisabled(s.busy());
    ImGui::Checkbox(labelled(caption, "verify_copy").c_str(), &s.verify_copy);
    ImGui::EndDisabled();
    note_item("verify_copy", caption);
}

}  // namespace

void draw_target_root_row(AppState& s) {
    ImGui::AlignTextToFramePadding();
    text(tr(caption::target_root));
    ImGui::SameLine();
    const std::string browse = tr(caption::browse);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float browse_width = ImGui::CalcTextSize(browse.c_str()).x + style.FramePadding.x * 2;
    ImGui::BeginDisabled(s.busy());
    // A negative width leaves that much free at the right edge for the button: a caption 50 wide
    // with padding 4 and spacing 8 gives 50 + 8 + 8, so the field ends 66 before the edge.
    ImGui::SetNextItemWidth(-(browse_width + style.ItemSpacing.x));
    // The exchange clears the request as it is read, so the field takes the focus once and not in
    // every frame. The call applies to the next widget and must stay before text_field.
    if (std::exchange(s.focus_target, false)) ImGui::SetKeyboardFocusHere();
    if (text_field("target_root", s.target_input)) type_target(s);
    ImGui::SameLine();
    const bool clicked = ImGui::Button(labelled(browse, "browse").c_str());
    note_item("browse", browse);
    ImGui::EndDisabled();
    // The pick waits until the button is noted and the disabled block is closed, so the dialog
    // does not start in the middle of a Begin/End pair.
    if (clicked) apply_folder_pick(s, pick_target_root());
}

void draw_target_panel(AppState& s) {
    draw_target_root_row(s);
    draw_target_facts(s);
    // The warnings are about a move still to start; the running one was
    // checked when it started, and made the target it would have warned of.
    draw_target_warnings(s.busy_kind == BusyKind::Move ? std::vector<Warning>{} : target_warnings(s.target));
    draw_verify_option(s);
}

}  // namespace qv
