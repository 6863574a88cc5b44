/*
 * Hands the target root pick to the Windows folder dialog and returns its optional path unchanged.
 */
#include "main/views.h"
#include "platform/win32/folder_dialog.h"

namespace qv {

std::optional<std::filesystem::path> pick_target_root() { return win32::pick_folder_dialog(); }

}  // namespace qv
