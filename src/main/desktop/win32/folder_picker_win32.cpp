#include "main/state/folder_pick.h"
#include "platform/win32/folder_dialog.h"

namespace qv {

FolderPick pick_target_root() {
    auto picked = win32::pick_folder_dialog();
    if (!picked) return {PickOutcome::failed, {}, picked.error().message()};
    if (!*picked) return {};
    return {PickOutcome::chosen, std::move(**picked), {}};
}

}  // namespace qv
