#include "main/commands.h"

#include <utility>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "main/captions.h"
#include "main/shell_actions.h"
#include "main/status_texts.h"

namespace qv {

bool scan_enabled(const AppState& s) {
    // A paused move still counts as busy, so it needs its own branch here; start_scan then leaves
    // the move's marks alone.
    return !s.scanning && (!s.busy || (s.busy_kind == BusyKind::Move && s.paused));
}

bool move_enabled(const AppState& s) { return !s.busy || s.busy_kind == BusyKind::Move; }

bool move_button_pauses(const AppState& s) { return s.busy && s.busy_kind == BusyKind::Move; }

std::string_view move_caption(const AppState& s) {
    if (!move_button_pauses(s)) return caption::move;
    return s.paused ? caption::resume : caption::pause;
}

namespace {

// The system would not give us a thread: say so instead of ending the program.
void report_refused_thread(AppState& s, const Error& e) {
    log_line("could not start a thread: " + e.message());
    s.status = thread_refused_status(s.language, e.message());
}

}  // namespace

void start_scan(AppState& s, UiContext& ui) {
    s.scanning = true;
    if (s.busy_kind != BusyKind::Move) {
        s.busy = true;
        s.busy_kind = BusyKind::Scan;
        s.items.clear();
        s.selected.clear();
        s.moved.clear();
    }
    s.status = tr(caption::scan_init);
    s.scan_done = 0;
    s.scan_total = 0;
    auto started = ui.jobs.start([scan = ui.jobs.scan, events = s.events_tx, redraw = ui.redraw]() mutable {
        scan(std::move(events), std::move(redraw));
    });
    if (!started) {
        s.scanning = false;
        if (s.busy_kind == BusyKind::Scan) {
            s.busy = false;
            s.busy_kind = BusyKind::Idle;
        }
        report_refused_thread(s, started.error());
    }
}

std::vector<MoveItem> ticked_rows(const AppState& s) {
    std::vector<MoveItem> work;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (s.selected.contains(i)) work.push_back(MoveItem{i, s.items[i]});
    }
    return work;
}

MoveOptions build_move_options(const AppState& s, std::vector<MoveItem> work, const RedrawRequest& redraw) {
    MoveOptions o;
    o.events = s.events_tx;
    o.ui = redraw;
    o.target_root = s.target_root;
    o.auto_kill = s.auto_kill;
    o.pause_flag = s.pause_flag;
    o.worker_count = s.parallel_copy ? (s.worker_count == 0 ? 1 : s.worker_count) : 1;
    o.total_bytes = 0;
    for (const auto& item : work) o.total_bytes += item.folder.size;  // wraps, as unsigned sums do
    o.items = std::move(work);
    return o;
}

void start_move(AppState& s, UiContext& ui) {
    auto work = ticked_rows(s);
    if (work.empty()) {
        s.status = tr(caption::select_first);
        return;
    }
    s.busy = true;
    s.paused = false;
    s.busy_kind = BusyKind::Move;
    s.pause_flag->store(false);
    auto started = ui.jobs.start(
        [move = ui.jobs.move, options = build_move_options(s, std::move(work), ui.redraw)]() mutable {
            move(std::move(options));
        });
    if (!started) {
        s.busy = false;
        s.busy_kind = BusyKind::Idle;
        report_refused_thread(s, started.error());
    }
}

void toggle_pause(AppState& s) {
    s.paused = !s.paused;
    s.pause_flag->store(s.paused);
}

void choose_language(AppState& s, Language language) {
    if (language == s.language) return;
    s.language = language;
    set_language(language);
    if (!s.busy) s.status = tr(caption::ready);
}

void show_log() {
    if (const auto path = log_file_path()) reveal_log_file(*path);
}

}  // namespace qv
