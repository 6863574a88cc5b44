#include "main/desktop/shell_actions.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "main/state/ui_context.h"
#include "platform/platform.h"

namespace qv {

namespace {

// xdg-open takes no "--": an absolute path is what keeps a name that
// starts with '-' from being read as an option. It is waited for: without
// a handler for folders it exits non-zero and nothing opens.
bool open_with_desktop(const std::filesystem::path& target) {
    auto absolute = platform().absolute(target);
    if (!absolute) return false;
    auto opened = platform().run_captured("xdg-open", {absolute->native()});
    return opened && opened->exit_code == 0;
}

// Runs `open` on a thread of its own and calls `not_shown` when it fails;
// without a thread, on this one.
void off_the_window_thread(std::function<bool()> open, std::function<void()> not_shown) {
    if (!not_shown) not_shown = [] {};
    auto started = start_detached([open, not_shown] {
        if (!open()) not_shown();
    });
    if (!started && !open()) not_shown();
}

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string file_uri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (unreserved(c))
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri;
}

bool open_folder_in_file_manager(const std::filesystem::path& folder) {
    // The native bytes, not display text: a name that is not valid UTF-8
    // must still reach the same folder.
    return open_with_desktop(folder);
}

void reveal_folder(const std::filesystem::path& folder, std::function<void()> not_shown) {
    off_the_window_thread([folder] { return open_folder_in_file_manager(folder); }, std::move(not_shown));
}

bool show_file_in_file_manager(const std::filesystem::path& file_path) {
    // The escaped address holds no quote or backslash, so it is a safe
    // string inside the D-Bus argument text.
    const std::vector<std::string> args = {
        "call", "--session", "--timeout", "10",
        "--dest", "org.freedesktop.FileManager1",
        "--object-path", "/org/freedesktop/FileManager1",
        "--method", "org.freedesktop.FileManager1.ShowItems",
        fmt::format("['{}']", file_uri(file_path.native())), "",
    };
    auto shown = platform().run_captured("gdbus", args);
    if (shown && shown->exit_code == 0) return true;
    return open_with_desktop(file_path.parent_path());
}

void reveal_log_file(const std::filesystem::path& log_path, std::function<void()> not_shown) {
    // The D-Bus call has to be waited for to know whether to fall back.
    off_the_window_thread([log_path] { return show_file_in_file_manager(log_path); }, std::move(not_shown));
}

}  // namespace qv
