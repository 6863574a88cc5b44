#pragma once
// One run of several folders, as the window and the benchmark start it: the
// journal lock is held from the first folder until the last old copy is gone,
// and (FreeOldCopies::behind_the_run) one deleter frees each moved folder's old copy while
// the next folder copies.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>

#include "base/error.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/old_copy_deleter.h"

namespace qv {

// When a moved folder's old copy is deleted.
enum class FreeOldCopies : bool {
    behind_the_run,  // by the run's deleter, while the next folder copies
    at_once,         // before the next folder starts
};

class FolderRun {
public:
    FolderRun(EventSender events, CancelFlag cancel, FreeOldCopies when = FreeOldCopies::behind_the_run);
    // move_and_link for the folder of row `index`; behind the run it returns once
    // the link stands, and the old copy's FreeingProgress and ItemFreed follow.
    [[nodiscard]] Result<MoveOutcome> move(std::size_t index, const std::filesystem::path& source,
                                           const std::filesystem::path& kind_root, CopySettings copy);
    // Returns once the last old copy is gone or kept.
    void finish();

private:
    EventSender events_;
    Result<JournalLock> lock_;
    // Each folder once a run: a second pass would delete the old copy the deleter is freeing.
    std::set<std::filesystem::path> moved_;
    std::optional<OldCopyDeleter> deleter_;
};

}  // namespace qv
