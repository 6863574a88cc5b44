#include "main/apply_event.h"

#include <chrono>
#include <limits>
#include <utility>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "main/captions.h"
#include "main/numbers.h"
#include "main/status_texts.h"
#include "platform/platform.h"

namespace qv {

namespace {

void end_scan(AppState& s) {
    s.scanning = false;
    // A paused move keeps the window; only a scan of its own gives it back.
    if (s.busy_kind == BusyKind::Scan) {
        s.busy = false;
        s.busy_kind = BusyKind::Idle;
    }
}

void on(AppState& s, ScanProgress e) {
    s.scan_done = e.done;
    s.scan_total = e.total;
    s.status = scanning_status(s.language, e.current, e.done, e.total);
    s.scan_current = std::move(e.current);
}

void on(AppState& s, ScanDone e) {
    end_scan(s);
    s.items = std::move(e.items);
    s.moved.clear();
    s.status = scan_done_status(s.language, s.items.size());
}

void on(AppState& s, ScanError e) {
    end_scan(s);
    s.status = fill(tr(caption::scan_error), e.message);
}

void on(AppState& s, MoveStarted e) {
    s.total_bytes = e.total_bytes;
    s.copied_bytes = 0;
    s.move_started = platform().monotonic_now();
    s.paused = false;
    s.pause_flag->store(false);
    s.error_count = 0;
    s.speed = 0.0;
    s.eta_secs = 0;
    s.status = move_started_status(s.language, e.total_bytes);
}

void on(AppState& s, MoveProgress e) {
    s.copied_bytes += e.bytes;
    if (!s.move_started || s.paused) return;
    const std::chrono::duration<double> elapsed = platform().monotonic_now() - *s.move_started;
    const double t = elapsed.count();
    // Too early for a meaningful average.
    if (!(t > 0.5)) return;
    s.speed = static_cast<double>(s.copied_bytes) / t;
    if (s.speed > 0.0) {
        const std::uint64_t remaining = s.copied_bytes > s.total_bytes ? 0 : s.total_bytes - s.copied_bytes;
        s.eta_secs = saturating_u64(static_cast<double>(remaining) / s.speed);
    }
}

void on(AppState& s, ItemMoved e) { s.moved.insert(e.index); }

void on(AppState& s, MoveFinished) {
    s.busy = false;
    s.paused = false;
    s.busy_kind = BusyKind::Idle;
    s.status = s.error_count > 0 ? finished_with_errors_status(s.language, s.error_count, log_path_text())
                                 : tr(caption::all_done);
    s.copied_bytes = s.total_bytes;
}

void on(AppState& s, MoveError e) {
    if (s.error_count < std::numeric_limits<std::uint32_t>::max()) ++s.error_count;
    log_line("move error: " + e.message);
    s.status = fill(tr(caption::error), e.message);
}

}  // namespace

void apply_event(AppState& state, WorkerEvent event) {
    std::visit([&state](auto&& e) { on(state, std::move(e)); }, std::move(event));
}

void drain_events(AppState& state) {
    while (auto event = state.events_rx.try_recv()) apply_event(state, std::move(*event));
}

}  // namespace qv
