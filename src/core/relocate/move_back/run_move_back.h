#pragma once
// The move-back thread of a front end.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/pause.h"
#include "core/events.h"
#include "core/locks/in_use_retry.h"

namespace qv {

// What the window's move-back thread is given.
struct MoveBackOptions {
    EventSender events;
    std::filesystem::path link;
    std::string name;         // for the failure text
    std::uint64_t size = 0;   // the total of MoveStarted
    RedrawRequest ui;
    PauseFlag pause_flag;
    CancelFlag cancel_flag = make_cancel_flag();
    std::size_t worker_count = 1;
    AutoKill auto_kill = AutoKill::no;
};

// Body of the move-back thread: MoveStarted, progress, a MoveError on
// failure, MoveFinished, as a move of one folder sends them.
void run_move_back(MoveBackOptions options);

}  // namespace qv
