#include "main/state/commands.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/journal.h"
#include "base/utf8_text.h"
#include "main/state/captions.h"
#include "main/state/folder_order.h"
#include "main/state/know_commands.h"
#include "main/desktop/shell_actions.h"
#include "main/state/status_texts.h"
#include "platform/platform.h"
#include "core/relocate/move_back/run_move_back.h"

namespace qv {

bool scan_enabled(const AppState& s) {
    return !s.scanning && (!s.busy() || (s.busy_kind == BusyKind::Move && s.paused));
}

bool move_button_pauses(const AppState& s) { return s.busy() && s.busy_kind == BusyKind::Move; }

bool only_freeing_left(const AppState& s) {
    return s.busy_kind == BusyKind::Move && !s.move_work.empty() && s.move_next >= s.move_work.size();
}

bool step_can_pause(const AppState& s) {
    if (only_freeing_left(s)) return false;
    return s.move_step == MoveStep::copying || s.move_step == MoveStep::freeing;
}

bool pause_holds(const AppState& s) { return s.paused && step_can_pause(s); }

namespace {

bool before(const std::optional<Clock::time_point>& until) { return until && platform().monotonic_now() < *until; }

bool resting(const AppState& s) { return before(s.move_button_rests_until); }

}  // namespace

bool move_back_resting(const AppState& s, const std::filesystem::path& link) {
    const auto* repaired = std::get_if<JustRepaired>(&s.relocated_action);
    if (!repaired || link != repaired->link) return false;
    return !repaired->rests_until || before(repaired->rests_until);
}

bool a_button_rests(const AppState& s) {
    const auto* repaired = std::get_if<JustRepaired>(&s.relocated_action);
    return resting(s) || (repaired && before(repaired->rests_until));
}

std::string move_button_reason(const AppState& s) {
    if (move_button_pauses(s) && !s.paused && only_freeing_left(s)) return tr(caption::freeing_no_pause);
    if (move_button_pauses(s) && !s.paused && !step_can_pause(s)) return tr(caption::cannot_pause);
    return {};
}

bool move_enabled(const AppState& s) {
    if (move_button_pauses(s)) return s.paused || step_can_pause(s);
    return !s.busy() && !resting(s);
}

std::string_view move_caption(const AppState& s) {
    if (!move_button_pauses(s)) return caption::move;
    return s.paused ? caption::resume : caption::pause;
}

namespace {

// The system would not give us a thread: say so instead of ending the program.
void report_refused_thread(AppState& s, const Error& e) {
    log_line("could not start a thread: " + e.message());
    show_status(s, thread_refused_status(e.text()));
}

}  // namespace

void start_scan(AppState& s, UiContext& ui) {
    s.scanning = true;
    if (s.busy_kind != BusyKind::Move) {
        begin_job(s, BusyKind::Scan);
        s.items.clear();
        s.selected.clear();
        s.rows.clear();
    }
    show_status(s, say(caption::scan_init));
    s.scan_done = 0;
    s.scan_total = 0;
    auto started = ui.jobs.start([scan = ui.jobs.scan, events = s.events_tx, redraw = ui.redraw]() mutable {
        scan(std::move(events), std::move(redraw));
    });
    if (!started) {
        s.scanning = false;
        if (s.busy_kind == BusyKind::Scan) return_to_idle(s);
        report_refused_thread(s, started.error());
    }
}

std::vector<MoveItem> ticked_rows(const AppState& s) {
    std::vector<MoveItem> work;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (s.selected.contains(s.items[i].path) && can_tick(s, s.items[i])) work.push_back(MoveItem{i, s.items[i]});
    }
    return work;
}

namespace {

// Copy threads as the options row sets them.
std::size_t copy_workers(const AppState& s) { return s.parallel_copy ? std::max<std::size_t>(s.worker_count, 1) : 1; }

}  // namespace

MoveOptions build_move_options(const AppState& s, std::vector<MoveItem> work, const RedrawRequest& redraw) {
    MoveOptions o;
    o.events = s.events_tx;
    o.ui = redraw;
    o.target_root = s.target_root;
    o.auto_kill = s.auto_kill ? AutoKill::yes : AutoKill::no;
    o.verify = s.verify_copy;
    o.pause_flag = s.pause_flag;
    o.cancel_flag = s.cancel_flag;
    o.worker_count = copy_workers(s);
    o.total_bytes = 0;
    for (const auto& item : work) o.total_bytes += item.folder.size;  // wraps, as unsigned sums do
    o.items = std::move(work);
    return o;
}

namespace {

// The rows of the move as it starts: the first one is worked on at once.
void track_move(AppState& s, const std::vector<MoveItem>& work) {
    s.move_work = work;
    s.move_next = 0;
    s.move_target = s.target_root;
    for (const auto& item : work) s.rows[item.folder.path] = RowState{};
    s.rows[work.front().folder.path].status = RowStatus::moving;
}

}  // namespace

void start_move(AppState& s, UiContext& ui) {
    auto work = ticked_rows(s);
    if (work.empty()) {
        show_status(s, say(caption::select_first));
        return;
    }
    refresh_target(s);
    if (auto refused = target_refusal(s.target)) {
        show_status(s, std::move(*refused));
        s.status_about_target = true;
        return;
    }
    begin_job(s, BusyKind::Move);
    s.pause_flag.set(false);
    s.cancel_flag.set(false);
    track_move(s, work);
    auto started = ui.jobs.start(
        [move = ui.jobs.move, options = build_move_options(s, std::move(work), ui.redraw)]() mutable {
            move(std::move(options));
        });
    if (!started) {
        return_to_idle(s);
        s.rows.clear();
        s.move_work.clear();
        report_refused_thread(s, started.error());
    }
}

namespace {

// Links get broken by hand between listings: a row is read again before it
// acts, and what is wrong now is said in the status line.
FolderHealth health_now(AppState& s, const RelocatedFolder& folder) {
    // A finished move's states are read again; the listing's others stand.
    if (folder.health != FolderHealth::healthy && !can_repair(folder.health)) return folder.health;
    const auto record = find_record(folder.link);
    const FolderHealth now = check_health(folder.link, folder.target, record ? record->target_id : std::nullopt);
    for (auto& row : s.relocated)
        if (row.link == folder.link) row.health = now;
    if (now != FolderHealth::healthy) show_status(s, health_message(now, folder.link, folder.target));
    return now;
}

}  // namespace

void start_move_back(AppState& s, UiContext& ui, const RelocatedFolder& folder) {
    if (s.busy() || !ui.jobs.move_back) return;
    if (health_now(s, folder) != FolderHealth::healthy) return;
    s.relocated_action = MovingBack{folder.link};
    begin_job(s, BusyKind::Move);
    s.pause_flag.set(false);
    s.cancel_flag.set(false);
    MoveBackOptions options{
        .events = s.events_tx,
        .link = folder.link,
        .name = path_text(folder.link.filename()),
        .size = folder.size,
        .ui = ui.redraw,
        .pause_flag = s.pause_flag,
        .cancel_flag = s.cancel_flag,
        .worker_count = copy_workers(s),
        .auto_kill = s.auto_kill ? AutoKill::yes : AutoKill::no,
    };
    auto started = ui.jobs.start([back = ui.jobs.move_back, options = std::move(options)]() mutable {
        back(std::move(options));
    });
    if (!started) {
        return_to_idle(s);
        s.relocated_action = {};
        report_refused_thread(s, started.error());
    }
}

void start_repair(AppState& s, UiContext& ui, const RelocatedFolder& folder) {
    if (s.busy() || action_on<Repairing>(s.relocated_action) || !ui.jobs.repair) return;
    if (!can_repair(health_now(s, folder))) return;
    s.relocated_action = Repairing{folder.link};
    auto started = ui.jobs.start([repair = ui.jobs.repair, events = s.events_tx, redraw = ui.redraw,
                                  link = folder.link]() mutable {
        repair(std::move(events), std::move(redraw), std::move(link));
    });
    if (!started) {
        s.relocated_action = {};
        report_refused_thread(s, started.error());
    }
}

void start_recovery(AppState& s, UiContext& ui) {
    if (s.busy() || !ui.jobs.recover) return;
    begin_job(s, BusyKind::Recover);
    s.recovery_place.clear();
    s.recovery_removed = 0;
    auto started = ui.jobs.start([recover = ui.jobs.recover, events = s.events_tx, redraw = ui.redraw]() mutable {
        recover(std::move(events), std::move(redraw));
    });
    if (!started) {
        return_to_idle(s);
        report_refused_thread(s, started.error());
    }
}

void start_relocated_listing(AppState& s, UiContext& ui) {
    s.relocated_stale = false;
    if (!ui.jobs.relocated) return;
    const std::uint64_t request = ++s.relocated_request;
    s.relocated_pending = true;
    auto started = ui.jobs.start([list = ui.jobs.relocated, events = s.events_tx, redraw = ui.redraw,
                                  request]() mutable { list(std::move(events), std::move(redraw), request); });
    if (!started) {
        s.relocated_pending = false;
        report_refused_thread(s, started.error());
    }
}

void toggle_pause(AppState& s) {
    s.paused = !s.paused;
    s.pause_flag.set(s.paused);
    const auto now = platform().monotonic_now();
    if (s.paused) {
        s.paused_since = now;
    } else if (s.paused_since) {
        s.paused_total += now - *s.paused_since;
        s.paused_since.reset();
    }
}

void refresh_target(AppState& s) {
    s.target = check_target(s.target_root, ticked_folders(s));
    s.target_stale = false;
    // What was said of the old target or ticks no longer holds.
    if (s.status_about_target && !s.busy()) show_status(s, say(caption::ready));
    s.status_about_target = false;
}

void type_target(AppState& s) {
    // The field holds UTF-8; on Windows a plain string would be read in the
    // ANSI code page. The field keeps the text as typed.
    s.target_root = path_from_utf8(s.target_input);
    s.target_stale = true;
}

void set_tick(AppState& s, const FolderItem& item, bool ticked) {
    if (ticked && can_tick(s, item) && !s.selected.contains(item.path) && tick_asks(s, item)) return;
    if (ticked && can_tick(s, item))
        s.selected.insert(item.path);
    else
        s.selected.erase(item.path);
    s.target_stale = true;
}

void select_all(AppState& s, bool ticked) {
    for (const auto& item : s.items) set_tick(s, item, ticked);
}

void show_all_folders(AppState& s, bool all) {
    if (all == s.show_all || s.busy()) return;
    s.show_all = all;
    if (all) {
        s.items.insert(s.items.end(), s.smaller_items.begin(), s.smaller_items.end());
    } else {
        std::erase_if(s.items, [&](const FolderItem& item) {
            return std::ranges::find(s.smaller_items, item.path, &FolderItem::path) != s.smaller_items.end();
        });
        std::erase_if(s.selected, [&](const auto& p) {
            return std::ranges::find(s.items, p, &FolderItem::path) == s.items.end();
        });
    }
    sort_items(s);
    know_listed(s);
    s.target_stale = true;
}

bool request_close(AppState& s) {
    if (s.busy_kind != BusyKind::Move) return true;
    s.close = CloseStage::asked;
    return false;
}

void confirm_close(AppState& s) {
    s.close = CloseStage::stopping;
    // The move ended while the question was shown: a plain close.
    if (s.busy_kind != BusyKind::Move) return;
    s.cancel_flag.set(true);
    // A paused copy must run on to see the cancel.
    s.paused = false;
    s.pause_flag.set(false);
    s.close_deadline = platform().monotonic_now() + close_wait;
    log_line("window closed during a move: the move is told to stop");
}

void cancel_close(AppState& s) {
    if (s.close == CloseStage::asked) s.close = CloseStage::open;
}

bool ready_to_close(const AppState& s) {
    if (s.close != CloseStage::stopping) return false;
    if (!s.close_deadline) return true;
    return s.busy_kind != BusyKind::Move || platform().monotonic_now() >= *s.close_deadline;
}

void choose_language(AppState& s, Language language) {
    if (language == s.language || (language == Language::Chinese && !s.chinese_font)) return;
    s.language = language;
    set_language(language);
    // Whatever the status says (a recovery at start, an error) stays, said
    // anew in the new language.
    s.status = render(s.status_text, language);
}

namespace {

// What the file manager answers comes later, as an event.
std::function<void()> tell_not_shown(const AppState& s, const UiContext& ui, std::filesystem::path path, bool log) {
    return [events = s.events_tx, redraw = ui.redraw, path = std::move(path), log]() mutable {
        if (events.send(OpenFailed{path, log}) && redraw) redraw();
    };
}

}  // namespace

void show_log(AppState& s, const UiContext& ui) {
    const auto path = log_file_path();
    if (!path) return;
    show_status(s, say(caption::opening_log, {path_text(*path)}));
    reveal_log_file(*path, tell_not_shown(s, ui, *path, true));
}

void show_folder(AppState& s, const UiContext& ui, const std::filesystem::path& folder) {
    show_status(s, say(caption::opening_folder, {path_text(folder)}));
    reveal_folder(folder, tell_not_shown(s, ui, folder, false));
}

}  // namespace qv
