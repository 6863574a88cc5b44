#pragma once
// Hands a path to the desktop's file manager. The window never waits: the
// answer (no file manager, or one that refused) comes later through a
// callback, on any thread.

#include <filesystem>
#include <functional>
#include <string>

namespace qv {

// Opens the folder itself; returns at once. `not_shown` is called (on any
// thread) when no file manager took it.
void reveal_folder(const std::filesystem::path& folder, std::function<void()> not_shown = {});
// Opens the log's folder with the log selected; returns at once. The path's
// own bytes go to the file manager, not its display text. `not_shown` is
// called (on any thread) when no file manager took it.
void reveal_log_file(const std::filesystem::path& log_path, std::function<void()> not_shown = {});
// What reveal_log_file does off the window's thread: asks the file manager
// over D-Bus to show the file, else opens its folder. False when neither
// took it.
bool show_file_in_file_manager(const std::filesystem::path& file_path);
// What reveal_folder does off the window's thread: false when no opener
// could be started or it refused (xdg-open without a handler exits non-zero).
bool open_folder_in_file_manager(const std::filesystem::path& folder);
// A file:// address with every byte outside the unreserved set escaped.
std::string file_uri(const std::string& path);

}  // namespace qv
