#pragma once
// What worker threads tell the window.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/message.h"
#include "core/channel.h"
#include "core/folder.h"
#include "core/locks/locking_process.h"
#include "core/relocate/journal/recovery_note.h"
#include "core/relocate/health/relocated_folder.h"

namespace qv {

struct ScanProgress {
    std::string current;
    std::size_t done = 0;
    std::size_t total = 0;
};
struct ScanDone {
    std::vector<FolderItem> items;
    // Those at or under a tenth of their root, largest first.
    std::vector<FolderItem> smaller{};
};
struct ScanError {
    Message message;
};
struct MoveStarted {
    std::uint64_t total_bytes = 0;
};
struct MoveProgress {
    std::uint64_t bytes = 0;  // since the previous report
};
struct ItemMoved {
    std::size_t index = 0;
    // Sockets and devices inside: nothing to copy, and gone with the old folder.
    std::uint64_t skipped_specials = 0;
    Message backup_kept{};  // the old copy that stayed, and why; empty when it went
};
// A moved folder's old copy is deleted behind the run, while the next folder
// copies: how far (bytes of its files gone since the previous report)...
struct FreeingProgress {
    std::size_t index = 0;
    std::uint64_t bytes = 0;
};
// ...and that it is over: gone, or kept (why, as in ItemMoved) for the next start.
struct ItemFreed {
    std::size_t index = 0;
    Message backup_kept{};
};
struct MoveFinished {
    // What the user must know of a job that succeeded (a copy that stayed), or nothing.
    Message note{};
};
// The steps of one folder after its copy, each told as it begins. The old
// place stands empty from the last pass until the link is placed, so only
// the copy and the freeing of the old copy wait while paused.
enum class MoveStep : std::uint8_t { copying, last_pass, linking, freeing };
struct MovePhase {
    MoveStep step = MoveStep::copying;
};
// How far the freeing of the old copy is: entries removed of `total`, the
// entries the last pass walked (0: not known).
struct StepProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};
struct MoveError {
    std::string message;
    // The row (as in ItemMoved) the failure is about, when the sender knows
    // it; nothing: the folder the move was working on.
    std::optional<std::size_t> index = std::nullopt;
    // Refused by the move's checks: that folder is as it was.
    bool refused = false;
    // The failure itself, for a front end that reports its kind and the entry it names.
    std::optional<Error> error = std::nullopt;
    // The same as a value, for the window to render in its language ("":
    // only `message` was given).
    Message text{};
};

// The relocated folders with their sizes, measured on a worker. `request`
// says which listing the window asked for: only its latest one counts.
struct RelocatedListed {
    std::uint64_t request = 0;
    std::vector<RelocatedFolder> folders;
};

// A relocated folder's link put back (or not): `message` says what was done,
// naming any folder set aside, for the window to say in its language.
struct Repaired {
    std::filesystem::path link;
    Message message;
};

// The recovery at start, on a worker: which old copy it deletes now and how
// many of its entries went...
struct Recovering {
    std::filesystem::path place;
    std::uint64_t removed = 0;
};
// ...and what it did, told in the window's language when it arrives.
struct Recovered {
    std::vector<RecoveryNote> notes;
};

// No file manager took a folder or the log (`log`) the user asked to see.
struct OpenFailed {
    std::filesystem::path path;
    bool log = false;
};

// Who uses the listed folders, looked up after a scan; only the answer to the
// latest `request` counts.
struct FoldersInUse {
    std::uint64_t request = 0;
    std::vector<std::pair<std::filesystem::path, ProcessList>> users;
};
// One folder's users, as its move found them.
struct FolderUsers {
    std::filesystem::path folder;
    ProcessList users;
};

// A program auto-kill ended because it held a folder of the job.
struct ProgramEnded {
    LockingProcess process;
};

// An old copy an earlier move of `folder` had to keep, deleted as this move began.
struct EarlierCopyDeleted {
    std::filesystem::path folder;
    std::filesystem::path copy;
};

using WorkerEvent = std::variant<ScanProgress, ScanDone, ScanError, MoveStarted, MoveProgress, ItemMoved,
                                 MoveFinished, MoveError, RelocatedListed, Repaired, MovePhase, OpenFailed,
                                 StepProgress, FreeingProgress, ItemFreed, FoldersInUse, FolderUsers, Recovering,
                                 Recovered, ProgramEnded, EarlierCopyDeleted>;

using EventSender = Sender<WorkerEvent>;
using EventReceiver = Receiver<WorkerEvent>;

// Asks the window for another frame; callable from any thread.
using RedrawRequest = std::function<void()>;

}  // namespace qv
