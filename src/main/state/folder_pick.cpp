#include "main/state/folder_pick.h"

#include <utility>

#include "core/i18n/i18n.h"
#include "main/state/captions.h"

namespace qv {

void apply_folder_pick(AppState& s, FolderPick pick) {
    switch (pick.outcome) {
        case PickOutcome::chosen:
            set_target_root(s, std::move(pick.folder));
            return;
        case PickOutcome::cancelled:
            return;
        case PickOutcome::no_chooser:
            show_status(s, say(caption::no_folder_chooser));
            break;
        case PickOutcome::failed:
            show_status(s, say(caption::folder_chooser_failed, {pick.cause}));
            break;
    }
    s.status_about_target = true;
    s.focus_target = true;
}

}  // namespace qv
