#pragma once
// The window's one state record. Lives on the user-interface thread; workers
// reach it only through WorkerEvent messages and the shared pause flag.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/folder.h"
#include "core/pause.h"

namespace qv {

// Which job owns the window while `busy`.
enum class BusyKind : std::uint8_t { Idle = 0, Scan = 1, Move = 2 };

struct AppState {
    EventReceiver events_rx;
    EventSender events_tx;  // kept so the channel never counts as closed
    std::vector<FolderItem> items;
    std::filesystem::path target_root;
    std::string status;
    std::string scan_current;
    std::optional<std::chrono::steady_clock::time_point> move_started;
    std::set<std::size_t> selected;
    std::set<std::size_t> moved;
    PauseFlag pause_flag;
    std::size_t scan_done = 0;
    std::size_t scan_total = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t copied_bytes = 0;
    double speed = 0.0;  // bytes per second
    std::uint64_t eta_secs = 0;
    std::size_t worker_count = 6;
    std::uint32_t error_count = 0;
    bool scanning = false;
    bool busy = false;
    bool paused = false;
    bool auto_kill = false;
    bool parallel_copy = true;
    Language language = Language::Chinese;
    BusyKind busy_kind = BusyKind::Idle;
};

// Where moved folders go unless the user picks another root.
std::filesystem::path default_target_root();

// A fresh state with its own event channel and the start-up defaults.
AppState make_app_state();

}  // namespace qv
