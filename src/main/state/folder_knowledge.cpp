#include "main/state/folder_knowledge.h"

#include <algorithm>
#include <utility>

#include "main/state/commands.h"
#include "main/state/know_commands.h"

namespace qv {

const FolderVerdict* verdict_of(const FolderKnowledge& know, const std::filesystem::path& folder) {
    auto it = know.verdicts.find(folder);
    return it == know.verdicts.end() ? nullptr : &it->second;
}

bool is_refused(const FolderKnowledge& know, const std::filesystem::path& folder) {
    const FolderVerdict* v = verdict_of(know, folder);
    return v && v->risk == FolderRisk::refused;
}

void know_listed(AppState& s) {
    s.know.verdicts.clear();
    for (const auto& item : s.items) {
        FolderVerdict v = folder_verdict(item.path, item.kind, item.facts.holds_programs);
        if (v.risk != FolderRisk::none) s.know.verdicts.emplace(item.path, std::move(v));
    }
    std::erase_if(s.know.accepted, [&](const auto& p) { return !s.know.verdicts.contains(p); });
    s.know.asking.reset();
    s.know.waiting.clear();
    s.know.users.clear();
    s.know.users_stale = true;
}

void start_users_lookup(AppState& s, UiContext& ui) {
    s.know.users_stale = false;
    if (!ui.jobs.users) return;
    std::vector<std::filesystem::path> folders;
    for (const auto& item : s.items) folders.push_back(item.path);
    const std::uint64_t request = ++s.know.users_request;
    // No thread: the rows simply show no users.
    (void)ui.jobs.start([look = ui.jobs.users, events = s.events_tx, redraw = ui.redraw, request,
                         folders = std::move(folders)]() mutable {
        look(std::move(events), std::move(redraw), request, std::move(folders));
    });
}

void take_users(AppState& s, FoldersInUse e) {
    // An earlier lookup's answer, or one for a list the window no longer shows.
    if (e.request != s.know.users_request || s.know.users_stale) return;
    s.know.users.clear();
    for (auto& [folder, users] : e.users)
        if (!users.empty()) s.know.users.emplace(std::move(folder), std::move(users));
}

void take_users(AppState& s, FolderUsers e) {
    if (e.users.empty()) s.know.users.erase(e.folder);
    else s.know.users[e.folder] = std::move(e.users);
}

bool tick_asks(AppState& s, const FolderItem& item) {
    const FolderVerdict* v = verdict_of(s.know, item.path);
    if (!v || v->risk != FolderRisk::warned || s.know.accepted.contains(item.path)) return false;
    if (!s.know.asking) s.know.asking = item.path;
    else if (*s.know.asking != item.path && std::ranges::find(s.know.waiting, item.path) == s.know.waiting.end())
        s.know.waiting.push_back(item.path);
    return true;
}

void answer_tick_question(AppState& s, bool tick) {
    if (!s.know.asking) return;
    const std::filesystem::path folder = std::move(*s.know.asking);
    s.know.asking.reset();
    if (!s.know.waiting.empty()) {
        s.know.asking = std::move(s.know.waiting.front());
        s.know.waiting.pop_front();
    }
    if (!tick) return;
    s.know.accepted.insert(folder);
    for (const auto& item : s.items)
        if (item.path == folder) set_tick(s, item, true);
}

}  // namespace qv
