// The Windows file manager: `explorer FOLDER` and `explorer /select, FILE`.

#include "core/folder.h"
#include "main/desktop/shell_actions.h"
#include "platform/platform.h"

namespace qv {

bool open_folder_in_file_manager(const std::filesystem::path& folder) {
    return static_cast<bool>(platform().spawn_detached("explorer", {path_text(folder)}));
}

// Starting explorer does not wait for it, so no thread of its own is needed.
void reveal_folder(const std::filesystem::path& folder, std::function<void()> not_shown) {
    if (!open_folder_in_file_manager(folder) && not_shown) not_shown();
}

bool show_file_in_file_manager(const std::filesystem::path& file_path) {
    return static_cast<bool>(platform().spawn_detached("explorer", {"/select,", path_text(file_path)}));
}

void reveal_log_file(const std::filesystem::path& log_path, std::function<void()> not_shown) {
    if (!show_file_in_file_manager(log_path) && not_shown) not_shown();
}

}  // namespace qv
