#pragma once
// Moves ticked folders to the target root, one at a time, and leaves a link
// at each old place.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/error.h"
#include "core/events.h"
#include "core/pause.h"

namespace qv {

struct MoveItem {
    std::size_t index = 0;  // row in the window's list; only echoed in ItemMoved
    FolderItem folder;
};

struct MoveOptions {
    EventSender events;
    std::vector<MoveItem> items;
    std::filesystem::path target_root;
    RedrawRequest ui;
    PauseFlag pause_flag;
    CancelFlag cancel_flag = make_cancel_flag();
    std::uint64_t total_bytes = 0;
    std::size_t worker_count = 1;  // 1: sequential copy
    bool auto_kill = false;
    // Compare each copy with its old folder, file by file, before the old one goes.
    bool verify = false;
};

// Body of the move thread.
void run_move(MoveOptions options);

[[nodiscard]] Status move_and_link(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                                   const EventSender& events, const PauseFlag& pause_flag,
                                   std::size_t worker_count, bool auto_kill, const CancelFlag& cancel = {});

}  // namespace qv
