#pragma once
// The system's folder chooser (the common file dialog in folder mode).

#include <filesystem>
#include <optional>

#include "base/error.h"

namespace qv::win32 {

// The chosen folder, nothing when the user cancelled, or why the dialog
// could not be shown.
[[nodiscard]] Result<std::optional<std::filesystem::path>> pick_folder_dialog();

}  // namespace qv::win32
