/*
 * Moves folders one by one under a single journal lock, and can pass their old copies to a deleter
 * that works while later folders are copied.
 */
#include "core/relocate/roads/folder_run.h"

#include "core/folder.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/roads/relocate_folder.h"

namespace qv {

FolderRun::FolderRun(EventSender events, CancelFlag cancel, FreeOldCopies when)
    : events_(events), lock_(lock_journal()) {
    if (when == FreeOldCopies::behind_the_run) deleter_.emplace(std::move(events), std::move(cancel));
}

Result<MoveOutcome> FolderRun::move(std::size_t index, const std::filesystem::path& source,
                                    const std::filesystem::path& kind_root, CopySettings copy) {
    // A lock the constructor failed to take surfaces here, as the error of each move.
    QV_TRY(lock_);
    auto full = full_path(source);
    QV_TRY(full);
    // The path stays listed even if the move below fails, so a retry needs a new run.
    if (!moved_.insert(*full).second)
        return fail(Error(say("同一文件夹给出了两次: {}", {path_text(*full)})).marked(FailureKind::refused));
    copy.journal_held = true;
    if (deleter_)
        copy.free_later = [this, index](const KeptCopy& old) {
            // Told from this thread, before the folder's ItemMoved: its row frees from here on.
            (void)events_.send(FreeingProgress{index, 0});
            deleter_->hand_over(OldCopy{index, old});
        };
    return relocate_folder_reporting(source, kind_root, copy);
}

void FolderRun::finish() {
    // With at_once there is no deleter, so this returns immediately.
    if (deleter_) deleter_->wait_until_done();
}

}  // namespace qv
