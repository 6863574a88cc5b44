#pragma once
// The window's one state record. Lives on the user-interface thread; workers
// reach it only through WorkerEvent messages and the shared pause and cancel
// flags.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/events.h"
#include "core/folder.h"
#include "core/relocate/move.h"
#include "core/relocate/health/relocated_list.h"
#include "base/pause.h"
#include "main/state/folder_knowledge.h"
#include "core/relocate/checks/target_check.h"

namespace qv {

// Which job owns the window while `busy`.
// Recover: what an earlier run left unfinished is settled before any other job.
enum class BusyKind : std::uint8_t { Idle = 0, Scan = 1, Move = 2, Recover = 3 };

// Where closing the window stands: a close during a move is asked first,
// then the move is told to stop and the window waits for it.
enum class CloseStage : std::uint8_t { open, asked, stopping };

// Where a folder stands in this run's moves. Rows without an entry were not
// part of a move.
enum class RowStatus : std::uint8_t { waiting, moving, moved, failed };

struct RowState {
    RowStatus status = RowStatus::waiting;
    std::filesystem::path destination;  // where a moved folder went
    Message cause;                      // why a folder failed, as the engine said it
    std::uint64_t skipped_specials = 0;  // sockets and devices a moved folder lost
    Message backup_kept{};               // the old copy a moved folder left, and why
    // Its old copy is being deleted behind the run (the events may come before ItemMoved).
    bool freeing = false;
    std::uint64_t freed_bytes = 0;
};

// What an action on a relocated folder leaves to settle; at most one is under way.
// The folder the last move back took home: its row is out of date until the
// next listing answers.
struct MovingBack {
    std::filesystem::path link;
};
// The folder whose link a Repair is putting back, until Repaired answers.
struct Repairing {
    std::filesystem::path link;
};
// The folder a Repair just linked again: its row turns from Repair into Move
// back in the same place, so that button rests until the listing after the
// repair has been on screen a moment.
struct JustRepaired {
    std::filesystem::path link;
    std::optional<std::chrono::steady_clock::time_point> rests_until;
};
using RelocatedAction = std::variant<std::monostate, MovingBack, Repairing, JustRepaired>;

// The folder `action` of type `Step` is about, if that is the action under way.
template <class Step>
const std::filesystem::path* action_on(const RelocatedAction& action) {
    const auto* step = std::get_if<Step>(&action);
    return step ? &step->link : nullptr;
}

enum class SortKey : std::uint8_t { size, name, root, path, status, growth };

using Clock = std::chrono::steady_clock;

struct AppState {
    EventReceiver events_rx;
    EventSender events_tx;  // kept so the channel never counts as closed
    std::vector<FolderItem> items;
    std::filesystem::path target_root;
    std::string target_input;  // the target as the user types it
    bool focus_target = false;  // the edit field takes the keyboard next frame
    std::string status;
    // The status speaks of the target or the folder chooser: a change of
    // the target or the ticks makes it stale.
    bool status_about_target = false;
    std::string scan_current;
    std::optional<Clock::time_point> move_started;
    // Ticks and row states follow the folder, not its place in the list:
    // a scan during a paused move reorders the list under them.
    std::set<std::filesystem::path> selected;
    std::map<std::filesystem::path, RowState> rows;
    PauseFlag pause_flag;
    CancelFlag cancel_flag;
    // The running move: what it was given, in its order, and how far it is.
    std::vector<MoveItem> move_work;
    std::size_t move_next = 0;
    std::filesystem::path move_target;
    // What the folder under way does after its copy (the engine tells).
    MoveStep move_step = MoveStep::copying;
    // How far that step is, where it tells (freeing: entries removed of the total).
    std::uint64_t step_done = 0;
    std::uint64_t step_total = 0;
    // A move that just ended leaves the move button inert for a moment, so
    // a Pause clicked late does not start a new move.
    std::optional<Clock::time_point> move_button_rests_until;
    // What the move button meant when it was pressed: a release acts only
    // if it still means the same.
    std::string move_pressed_as;
    std::uint64_t row_start_bytes = 0;  // copied_bytes when the current folder began
    // Paused time does not count towards the speed.
    std::optional<Clock::time_point> paused_since;
    Clock::duration paused_total{};
    TargetReport target;
    FolderKnowledge know;
    // The scan's folders under a tenth of their root: listed too on request.
    std::vector<FolderItem> smaller_items;
    bool show_all = false;
    bool target_stale = true;
    // Folders living under a target root, with a "move back" each; listed
    // again on a worker once no job holds the window. Until the answer comes
    // the previous list stays on screen.
    std::vector<RelocatedFolder> relocated;
    bool relocated_stale = true;
    // The latest listing asked for: an answer to an earlier one is dropped.
    std::uint64_t relocated_request = 0;
    bool relocated_pending = false;
    // What the Relocated section's last action still has to settle.
    RelocatedAction relocated_action;
    // The old copy the recovery at start deletes now, and how many of its entries went.
    std::filesystem::path recovery_place;
    std::uint64_t recovery_removed = 0;
    std::size_t scan_done = 0;
    std::size_t scan_total = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t copied_bytes = 0;
    std::uint64_t freed_bytes = 0;  // of the old copies deleted in this run
    double speed = 0.0;  // bytes per second
    std::uint64_t eta_secs = 0;
    std::size_t worker_count = 6;
    std::uint32_t error_count = 0;
    Message last_error;  // of this run: a single failure is told in the status line
    // What the status line says as a value: said again in a new language.
    Message status_text;
    // Of this run too: told as they happen and again at its end.
    ProcessList ended_programs;
    std::vector<std::filesystem::path> earlier_copies_deleted;
    bool scanning = false;
    bool paused = false;
    bool auto_kill = false;
    bool parallel_copy = true;
    bool verify_copy = false;
    CloseStage close = CloseStage::open;
    std::optional<Clock::time_point> close_deadline;
    SortKey sort_key = SortKey::size;
    bool sort_descending = true;
    Language language = Language::Chinese;
    // A font that draws Chinese was found: without one Chinese is not offered.
    bool chinese_font = true;
    BusyKind busy_kind = BusyKind::Idle;

    // A job owns the window.
    bool busy() const { return busy_kind != BusyKind::Idle; }
};

// The status line says `text`, in the window's language.
void show_status(AppState& state, Message text);

// A job takes the window, unpaused; the one way back to idle.
void begin_job(AppState& state, BusyKind kind);
void return_to_idle(AppState& state);

// A fresh state with its own event channel and the start-up defaults.
AppState make_app_state();

// The state of a row; nothing when it took no part in a move.
const RowState* row_state(const AppState& state, const std::filesystem::path& folder);
// A moved folder cannot be ticked or moved again.
bool can_tick(const AppState& state, const FolderItem& item);
// Replaces the target root (typed or picked) and keeps the edit field in step.
void set_target_root(AppState& state, std::filesystem::path root);
// The ticked folders in list order.
std::vector<FolderItem> ticked_folders(const AppState& state);

}  // namespace qv
