/*
 * Builds the start-up state and keeps fields that belong together in step, so callers need not set
 * them one by one. Ticking rests on the row lookup and on what is known of refused folders, and
 * collecting the ticked folders applies that test again.
 */
#include "main/state/app_state.h"

#include <utility>

#include "core/relocate/checks/target_roots.h"
#include "main/state/captions.h"
#include "core/i18n/i18n.h"

namespace qv {

AppState make_app_state() {
    AppState s;
    auto [tx, rx] = make_channel<WorkerEvent>();
    s.events_rx = std::move(rx);
    s.events_tx = std::move(tx);
    set_target_root(s, default_target_root());
    // The Chinese captions are the text table's keys, so this is its ready text.
    show_status(s, say(caption::ready));
    s.pause_flag = make_pause_flag();
    s.cancel_flag = make_cancel_flag();
    return s;
}

const RowState* row_state(const AppState& s, const std::filesystem::path& folder) {
    // Uses find, since operator[] would add a waiting row for a folder that took no part.
    auto it = s.rows.find(folder);
    return it == s.rows.end() ? nullptr : &it->second;
}

bool can_tick(const AppState& s, const FolderItem& item) {
    const RowState* row = row_state(s, item.path);
    return (!row || row->status != RowStatus::moved) && !is_refused(s.know, item.path);
}

void set_target_root(AppState& s, std::filesystem::path root) {
    // The text must be taken before the next line moves `root` away.
    s.target_input = path_text(root);
    s.target_root = std::move(root);
    s.target_stale = true;
}

std::vector<FolderItem> ticked_folders(const AppState& s) {
    std::vector<FolderItem> out;
    for (const auto& item : s.items)
        if (s.selected.contains(item.path) && can_tick(s, item)) out.push_back(item);
    return out;
}

void show_status(AppState& s, Message text) {
    // Rendered first, because `text` is moved from below; the kept message allows rendering again
    // in another language.
    s.status = render(text, s.language);
    s.status_text = std::move(text);
}

void begin_job(AppState& s, BusyKind kind) {
    s.busy_kind = kind;
    s.paused = false;
}

void return_to_idle(AppState& s) {
    s.busy_kind = BusyKind::Idle;
    s.paused = false;
}

}  // namespace qv
