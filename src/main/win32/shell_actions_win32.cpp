// The Windows file manager: `explorer FOLDER` and `explorer /select, FILE`.

#include "core/folder.h"
#include "main/shell_actions.h"
#include "platform/platform.h"

namespace qv {

void reveal_folder(const std::filesystem::path& folder) {
    (void)platform().spawn_detached("explorer", {path_text(folder)});
}

void show_file_in_file_manager(const std::filesystem::path& file_path) {
    (void)platform().spawn_detached("explorer", {"/select,", path_text(file_path)});
}

// Starting explorer does not wait for it, so no thread of its own is needed.
void reveal_log_file(const std::filesystem::path& log_path) { show_file_in_file_manager(log_path); }

}  // namespace qv
