#pragma once
// Moves ticked folders to the target root, one at a time, and leaves a link
// at each old place. The map of this folder:
//
// Words. A "kind root" is `<target root>/Local` or `<target root>/Roaming`:
// a folder of that root goes to `<kind root>/<name>`. A "road" is how its
// data gets there (move_road.h): `rename` (same file system), `staged_copy`
// (copied into `<name>.partial`, then renamed onto the target) or
// `incremental` (the target is this folder's own copy from an earlier attempt,
// brought up to date). A "backup" is the old folder renamed aside
// (`<name>.velmora_bak_<stamp>`) while the link goes in; the "old copy" is
// that backup once the link stands.
//
// The flow, one call deeper per line:
//   run_move (this file)                     the move thread: MoveStarted ... MoveFinished
//     FolderRun::move (folder_run.h)          one journal lock for the whole run
//       relocate_folder_reporting (move_road.h, move_and_link.cpp)
//         check_before_moving                 nothing written yet: known folders,
//                                              target_claims.h (whose is the target?), busy
//         MoveJournal (journal.h)             one record per folder, a step before each effect
//         move_by_the_road_that_fits          take_*_road (move_roads.h)
//           place_junction (junction.h)       flush, then swap_in (swap_in.h):
//             backing_up  old folder -> backup (BackupRename's retries)
//             last pass   what changed since the copy (catch_up), verify
//             swapping    the link, read back (junction.h)
//             done        the old copy handed to the run's OldCopyDeleter
//                         (old_copy_deleter.h), listed as kept until gone
//   recovery.h   at each start: every record not `done` is finished or undone
//   move_back.h  the way home, with the same backup and journal rules
//   folder_health.h, relocated_list.h   what the Relocated section shows, Repair

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/events.h"
#include "base/pause.h"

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
    AutoKill auto_kill = AutoKill::no;
    // Compare each copy with its old folder, file by file, before the old one goes.
    bool verify = false;
};

// Body of the move thread.
void run_move(MoveOptions options);


}  // namespace qv
