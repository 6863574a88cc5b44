// The marks beside a folder's name: what moving it would break, and who
// uses it now, each with the whole story on hover.

#include <fmt/format.h>
#include <imgui.h>

#include <map>
#include <string>

#include "core/i18n/i18n.h"
#include "main/views/item_probe.h"
#include "main/state/know_captions.h"
#include "main/views/row_badges.h"
#include "main/views/widgets.h"

namespace qv {

namespace {

// The mark and its hover text form a pair: hover_text looks at the last item drawn, so no other
// widget may come between it and warning_line. A refused folder gets the severe colour, every
// other verdict the milder one.
void draw_risk(const FolderVerdict& v, const std::string& row, Language language) {
    const bool refused = v.risk == FolderRisk::refused;
    ImGui::SameLine();
    const std::string mark = fmt::format("[{}]", tr(refused ? caption::risk_refused : caption::risk_warned));
    warning_line(mark, refused);
    note_item("risk" + row, mark);
    hover_text(render(v.reason, language));
}

void draw_users(const ProcessList& users, const std::string& row) {
    ImGui::SameLine();
    const std::string shown = fmt::format("[{}]", tr(caption::in_use_by, {users_summary(users)}));
    warning_line(shown, false);
    note_item("in_use" + row, shown);
    hover_text(render(say(caption::in_use_list, {process_list_text(users)}), current_language()) + "\n" + tr(caption::in_use_advice));
}

}  // namespace

// Needs at least one process, since top is read without a check for an empty map; draw_row_badges
// tests for that first.
std::string users_summary(const ProcessList& users) {
    // By program, the one with most processes first: "chromium (3)".
    std::map<std::string, int> counts;
    // A process without a name counts as a program of its own under its PID. Three "chromium", one
    // "bash" and a nameless PID 42 give "chromium (3) +2": the tail counts programs, not
    // processes.
    for (const auto& p : users) ++counts[p.name.empty() ? fmt::format("PID {}", p.pid) : p.name];
    auto top = counts.begin();
    // Only a strictly larger count replaces top, so on a tie the first name in map order wins and
    // the mark does not change with the order of the processes.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > top->second) top = it;
    std::string out = fmt::format("{} ({})", top->first, top->second);
    if (counts.size() > 1) out += fmt::format(" +{}", counts.size() - 1);
    return out;
}

void draw_row_badges(const AppState& s, std::size_t index, const FolderItem& item) {
    const std::string row = std::to_string(index);
    if (const FolderVerdict* v = verdict_of(s.know, item.path)) draw_risk(*v, row, s.language);
    if (auto it = s.know.users.find(item.path); it != s.know.users.end() && !it->second.empty())
        draw_users(it->second, row);
}

}  // namespace qv
