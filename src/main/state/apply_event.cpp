#include "main/state/apply_event.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/checks/target_roots.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/state/folder_order.h"
#include "main/state/know_commands.h"
#include "main/state/status_texts.h"
#include "platform/platform.h"

namespace qv {

namespace {

void end_scan(AppState& s) {
    s.scanning = false;
    // A paused move keeps the window; only a scan of its own gives it back.
    if (s.busy_kind == BusyKind::Scan) return_to_idle(s);
}

void on(AppState& s, ScanProgress e) {
    s.scan_done = e.done;
    s.scan_total = e.total;
    show_status(s, scanning_status(e.current, e.done, e.total));
    s.scan_current = std::move(e.current);
}

// Ticks and row states of folders the new list no longer holds go; a move
// that holds the window keeps its own rows.
void keep_listed(AppState& s) {
    std::set<std::filesystem::path> listed;
    for (const auto& item : s.items) listed.insert(item.path);
    std::erase_if(s.selected, [&](const auto& p) { return !listed.contains(p); });
    if (s.busy_kind != BusyKind::Move) s.rows.clear();
}

void on(AppState& s, ScanDone e) {
    end_scan(s);
    const std::size_t found = e.items.size();
    s.items = std::move(e.items);
    s.smaller_items = std::move(e.smaller);
    if (s.show_all) s.items.insert(s.items.end(), s.smaller_items.begin(), s.smaller_items.end());
    sort_items(s);
    keep_listed(s);
    know_listed(s);
    s.target_stale = true;
    // A scan looks again at the disk: the relocated folders' states too
    // (a link someone replaced by a folder meanwhile).
    s.relocated_stale = true;
    show_status(s, scan_done_status(found));
}

void on(AppState& s, ScanError e) {
    end_scan(s);
    show_status(s, say(caption::scan_error, {e.message}));
}

void on(AppState& s, MoveStarted e) {
    s.total_bytes = e.total_bytes;
    s.copied_bytes = 0;
    s.freed_bytes = 0;
    s.row_start_bytes = 0;
    s.move_started = platform().monotonic_now();
    // The move was started unpaused; a pause clicked before this message
    // arrived stands (the worker already waits on it).
    s.paused_total = {};
    if (s.paused) s.paused_since = s.move_started;
    s.error_count = 0;
    s.last_error = {};
    s.ended_programs.clear();
    s.earlier_copies_deleted.clear();
    s.move_step = MoveStep::copying;
    s.speed = 0.0;
    s.eta_secs = 0;
    show_status(s, move_started_status(e.total_bytes));
}

void on(AppState& s, MoveProgress e) {
    s.copied_bytes += e.bytes;
    if (!s.move_started || s.paused) return;
    const std::chrono::duration<double> elapsed = platform().monotonic_now() - *s.move_started - s.paused_total;
    const double t = elapsed.count();
    // Too early for a meaningful average.
    if (!(t > 0.5)) return;
    s.speed = static_cast<double>(s.copied_bytes) / t;
    if (s.speed > 0.0) {
        const std::uint64_t remaining = s.copied_bytes > s.total_bytes ? 0 : s.total_bytes - s.copied_bytes;
        s.eta_secs = seconds_left(remaining, s.speed);
    }
}

// The move reports each folder once, in the order it was given them: the
// folder a report is about is the one at `index`, else the next unfinished.
const MoveItem* finished_item(AppState& s, std::optional<std::size_t> index) {
    std::size_t at = s.move_next;
    if (index) {
        at = 0;
        while (at < s.move_work.size() && s.move_work[at].index != *index) ++at;
    }
    if (at >= s.move_work.size()) return nullptr;
    s.move_next = std::max(s.move_next, at + 1);
    s.row_start_bytes = s.copied_bytes;
    s.move_step = MoveStep::copying;
    if (s.move_next < s.move_work.size()) s.rows[s.move_work[s.move_next].folder.path].status = RowStatus::moving;
    return &s.move_work[at];
}

void on(AppState& s, ItemMoved e) {
    const MoveItem* item = finished_item(s, e.index);
    if (!item) return;
    RowState& row = s.rows[item->folder.path];
    row.status = RowStatus::moved;
    s.know.users.erase(item->folder.path);
    row.skipped_specials = e.skipped_specials;
    if (!e.backup_kept.empty()) row.backup_kept = std::move(e.backup_kept);
    row.destination = kind_root_of(s.move_target, item->folder.kind) / item->folder.path.filename();
    s.selected.erase(item->folder.path);
    // Free space and what is left to free have changed.
    s.target_stale = true;
}

// A folder moved back is an ordinary folder again: its row no longer says
// where it went and may be ticked.
void forget_moved_back(AppState& s) {
    // A move out has its own rows; only a move back leaves `move_work` empty.
    const auto* link = action_on<MovingBack>(s.relocated_action);
    if (!link || !s.move_work.empty() || s.error_count > 0) return;
    s.rows.erase(*link);
}

// How the run ended, then what it did beside its moves, each after a separator.
Message finished_status(const AppState& s, const MoveFinished& e) {
    Message text = s.error_count > 1
                       ? say("迁移完成，但有 {} 个错误。日志: {}", {std::to_string(s.error_count), log_path_text()})
                   : s.error_count == 1 ? say(caption::error, {s.last_error})
                                        : say(caption::all_done);
    if (!e.note.empty()) text = e.note;
    std::vector<Message> notes;
    if (s.freed_bytes > 0) notes.push_back(say(caption::run_freed, {format_size(s.freed_bytes)}));
    for (const auto& copy : s.earlier_copies_deleted) notes.push_back(say(caption::earlier_copy_deleted, {path_text(copy)}));
    if (!s.ended_programs.empty()) notes.push_back(say(caption::programs_ended, {process_list_text(s.ended_programs)}));
    for (auto& note : notes) text = say("{}{}", {std::move(text), say("{}{}", {say(caption::note_separator), std::move(note)})});
    return text;
}

void on(AppState& s, MoveFinished e) {
    forget_moved_back(s);
    s.move_button_rests_until = platform().monotonic_now() + move_button_rest;
    s.move_step = MoveStep::copying;
    s.know.users_stale = !s.items.empty();  // who uses them may have changed with the move
    return_to_idle(s);
    show_status(s, finished_status(s, e));
    s.copied_bytes = s.total_bytes;
    // Folders the move never reached (a stopped move) are as they were.
    std::erase_if(s.rows, [](const auto& row) {
        return row.second.status == RowStatus::waiting || row.second.status == RowStatus::moving;
    });
    s.move_work.clear();
    s.move_next = 0;
    s.target_stale = true;
    s.relocated_stale = true;
}

void on(AppState& s, MoveError e) {
    if (s.error_count < std::numeric_limits<std::uint32_t>::max()) ++s.error_count;
    log_line("move error: " + e.message);
    const Message text = e.text.empty() ? Message(e.message) : std::move(e.text);
    s.last_error = text;
    if (const MoveItem* item = finished_item(s, e.index)) {
        RowState& row = s.rows[item->folder.path];
        row.status = RowStatus::failed;
        row.cause = text;
    }
    show_status(s, say(caption::error, {text}));
}

void on(AppState& s, MovePhase e) {
    s.move_step = e.step;
    s.step_done = 0;
    s.step_total = 0;
}

void on(AppState& s, StepProgress e) {
    s.step_done = e.done;
    s.step_total = e.total;
}

RowState* row_of(AppState& s, std::size_t index) {
    for (const auto& item : s.move_work)
        if (item.index == index) return &s.rows[item.folder.path];
    return nullptr;
}

void on(AppState& s, FreeingProgress e) {
    s.freed_bytes += e.bytes;
    if (RowState* row = row_of(s, e.index)) {
        row->freeing = true;
        row->freed_bytes += e.bytes;
    }
}

void on(AppState& s, ItemFreed e) {
    RowState* row = row_of(s, e.index);
    if (!row) return;
    row->freeing = false;
    row->backup_kept = std::move(e.backup_kept);
    s.target_stale = true;
}

void on(AppState& s, OpenFailed e) {
    show_status(s, say(e.log ? caption::no_file_manager_log : caption::no_file_manager, {path_text(e.path)}));
}

void on(AppState& s, RelocatedListed e) {
    // An answer to an earlier request, or one read before a job changed the
    // folders: a newer listing follows and must not be overwritten.
    if (e.request != s.relocated_request || s.relocated_stale) return;
    s.relocated = std::move(e.folders);
    // Grouped by root, by name within it: a row stays where the user saw it.
    std::ranges::sort(s.relocated, {}, &RelocatedFolder::link);
    s.relocated_pending = false;
    if (action_on<MovingBack>(s.relocated_action)) s.relocated_action = {};
    if (auto* repaired = std::get_if<JustRepaired>(&s.relocated_action); repaired && !repaired->rests_until)
        repaired->rests_until = platform().monotonic_now() + move_button_rest;
}

void on(AppState& s, Repaired e) {
    // The engine logged what it did; the message is in the window's language.
    s.relocated_action = JustRepaired{e.link, std::nullopt};
    show_status(s, std::move(e.message));
    s.relocated_stale = true;
}

void on(AppState& s, Recovering e) {
    s.recovery_place = std::move(e.place);
    s.recovery_removed = e.removed;
}

void on(AppState& s, Recovered e) {
    if (s.busy_kind == BusyKind::Recover) return_to_idle(s);
    // Said once, after what the status already says (why it is in English).
    Message told = recovery_status_message(e.notes);
    if (!told.empty() && !s.status.empty()) {
        told = say("{}; {}", {s.status_text.empty() ? Message(s.status) : s.status_text, std::move(told)});
    }
    if (!told.empty()) show_status(s, std::move(told));
    s.relocated_stale = true;
}

void on(AppState& s, ProgramEnded e) {
    s.ended_programs.push_back(std::move(e.process));
    show_status(s, say(caption::programs_ended, {process_list_text(s.ended_programs)}));
}

void on(AppState& s, EarlierCopyDeleted e) {
    s.earlier_copies_deleted.push_back(std::move(e.copy));
    show_status(s, say(caption::earlier_copy_deleted, {path_text(s.earlier_copies_deleted.back())}));
}

void on(AppState& s, FoldersInUse e) { take_users(s, std::move(e)); }
void on(AppState& s, FolderUsers e) { take_users(s, std::move(e)); }

}  // namespace

void apply_event(AppState& state, WorkerEvent event) {
    std::visit([&state](auto&& e) { on(state, std::move(e)); }, std::move(event));
}

bool drain_events(AppState& state) {
    for (std::size_t n = 0; n < events_per_frame; ++n) {
        auto event = state.events_rx.try_recv();
        if (!event) return false;
        apply_event(state, std::move(*event));
    }
    return true;
}

}  // namespace qv
