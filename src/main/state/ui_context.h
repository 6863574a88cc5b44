#pragma once
// What the window shell lends the application besides the GUI toolkit: a
// way to wake the window from any thread, and how background jobs start.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/error.h"
#include "core/events.h"
#include "core/relocate/move.h"
#include "core/relocate/move_back/move_back.h"
#include "main/state/frame_wish.h"
#include "core/relocate/move_back/run_move_back.h"

struct ImFont;

namespace qv {

// Runs `body` on a new detached thread; an error when the system refuses one.
[[nodiscard]] Status start_detached(std::function<void()> body);

struct Jobs {
    std::function<void(EventSender, RedrawRequest)> scan;
    std::function<void(MoveOptions)> move;
    std::function<void(MoveBackOptions)> move_back;
    // Lists the relocated folders with their sizes and answers with
    // RelocatedListed carrying the given request number.
    std::function<void(EventSender, RedrawRequest, std::uint64_t)> relocated;
    // Puts a relocated folder's link back and answers with Repaired.
    std::function<void(EventSender, RedrawRequest, std::filesystem::path)> repair;
    // Settles what earlier runs left unfinished; answers with Recovering now
    // and then and Recovered at the end.
    std::function<void(EventSender, RedrawRequest)> recover;
    // Who uses each of the folders; answers with FoldersInUse.
    std::function<void(EventSender, RedrawRequest, std::uint64_t, std::vector<std::filesystem::path>)> users;
    std::function<Status(std::function<void()>)> start = start_detached;
};

// The real scan, move and listing bodies.
Jobs real_jobs();

struct UiContext {
    RedrawRequest redraw = [] {};
    Jobs jobs = real_jobs();
    // The control row's text size; nothing: the toolkit's font.
    ImFont* large_font = nullptr;
    // Tab presses of this frame, for update_frame (negative: Shift+Tab).
    int tab_steps = 0;
    // Set by update_frame: when the next frame is due and whether the window may end.
    FrameWish wish;
};

}  // namespace qv
