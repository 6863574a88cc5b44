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
// The folders, by role (paths below are under core/relocate/):
//   journal/    the record of each step (journal, journal_record, journal_lock),
//               what a recorded place is (recorded_place, full_path), and what
//               each start does with unfinished records (recovery, kept_copies)
//   links/      placing and reading links: place_junction, swap_in, create_junction,
//               junction_command, link_children, backup and aside names, set_aside
//   checks/     before a move: known_folders, target_claims, target_roots,
//               target_drive, target_room, target_check (the window's and the CLI's)
//   roads/      relocate_folder (one folder), move_road(s), staging_folder,
//               folder_run (a run), old_copy_deleter
//   move_back/  the way home and its thread
//   health/     how a relocated folder stands, the Relocated list, Repair
//   move.cpp, failure_text.h   the move thread, and what a failed move or move back says to do next
//
// The flow, one call deeper per line:
//   run_move (this file, move.cpp)           the move thread: MoveStarted ... MoveFinished
//     FolderRun::move (roads/folder_run.h)    one journal lock for the whole run
//       relocate_folder_reporting (roads/relocate_folder.h)
//         check_before_moving                 nothing written yet: checks/known_folders.h,
//                                              checks/target_claims.h (whose is the target?), busy
//         MoveJournal (journal/journal.h)     one record per folder, a step before each effect
//         move_by_the_road_that_fits          take_*_road (roads/move_roads.h)
//           place_junction (links/place_junction.h)   flush, then swap_in (links/swap_in.h):
//             backing_up  old folder -> backup (BackupRename's retries; links/backup_name.h)
//             last pass   what changed since the copy (catch_up), verify
//             swapping    the link, read back (links/create_junction.h)
//             done        the old copy handed to the run's OldCopyDeleter
//                         (roads/old_copy_deleter.h), listed as kept until gone
//   journal/recovery.h   at each start: every record not `done` is finished or undone
//   move_back/move_back.h  the way home, with the same backup and journal rules
//   health/folder_health.h, health/relocated_list.h   what the Relocated section shows, Repair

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
