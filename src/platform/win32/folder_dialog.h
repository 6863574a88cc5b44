#pragma once
// The system's folder chooser (the common file dialog in folder mode).

#include <filesystem>
#include <optional>

namespace qv::win32 {

// The chosen folder, or nothing when cancelled or when the dialog fails.
std::optional<std::filesystem::path> pick_folder_dialog();

}  // namespace qv::win32
