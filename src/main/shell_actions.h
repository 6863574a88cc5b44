#pragma once
// Hands a path to the desktop's file manager. Never waits for it and never
// reports whether it worked.

#include <filesystem>
#include <string>

namespace qv {

// Opens the folder itself.
void reveal_folder(const std::filesystem::path& folder);
// Opens the log's folder with the log selected; returns at once. The path's
// own bytes go to the file manager, not its display text.
void reveal_log_file(const std::filesystem::path& log_path);
// What reveal_log_file does off the window's thread: asks the file manager
// over D-Bus to show the file, else opens its folder.
void show_file_in_file_manager(const std::filesystem::path& file_path);
// A file:// address with every byte outside the unreserved set escaped.
std::string file_uri(const std::string& path);

}  // namespace qv
