#include "core/log/log.h"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "core/folder.h"
#include "platform/platform.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// The open log file. Installed once, on the first successful open, and kept
// until the process ends.
struct LogSink {
    std::mutex mutex;
    std::unique_ptr<File> file;
};

std::mutex g_install_mutex;
std::shared_ptr<LogSink> g_sink;  // guarded by g_install_mutex

std::shared_ptr<LogSink> current_sink() {
    std::lock_guard lock(g_install_mutex);
    return g_sink;
}

std::string escape_line_feeds(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (char c : message) {
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Every missing folder down to `p`, each made 0700: XDG asks that of the
// folders it names, and the log lists the user's folders. Folders that
// exist stay as they are; errors are left to the open that follows.
void make_private_folders(const fs::path& p) {
    if (p.empty() || platform().read_metadata(p)) return;
    if (p.has_relative_path()) make_private_folders(p.parent_path());
    (void)platform().make_folder(p, 0700);
}

}  // namespace

Result<fs::path> app_cache_dir() {
    auto base = platform().local_app_data();
    QV_TRY(base);
    return *base / Platform::vendor_folder_name / Platform::own_folder_name / "cache";
}

std::optional<fs::path> log_file_path() {
    auto cache = app_cache_dir();
    if (!cache) return std::nullopt;
    fs::path folder = *cache / "logs";
    make_private_folders(folder);
    return folder / "velmora.log";
}

std::string log_path_text() {
    auto p = log_file_path();
    return p ? path_text(*p) : std::string();
}

void open_log() {
    if (current_sink()) return;
    auto path = log_file_path();
    if (!path) return;
    // Not through a link, not into a pipe: a log that cannot be opened as
    // a plain file of its own is no log, and the next line tries again.
    auto file = platform().open_append_private(*path);
    if (!file) return;
    std::lock_guard lock(g_install_mutex);
    if (g_sink) return;  // another thread was first; ours closes here
    auto sink = std::make_shared<LogSink>();
    sink->file = std::move(*file);
    g_sink = std::move(sink);
}

void log_line(std::string_view message) {
    open_log();
    auto sink = current_sink();
    if (!sink) return;
    auto stamp = unix_seconds(platform().system_now());
    std::string line = fmt::format("[{}] {}\n", stamp, escape_line_feeds(message));
    std::lock_guard lock(sink->mutex);
    // One write of the whole line: an append-mode write is never split by another.
    (void)sink->file->write(std::as_bytes(std::span(line.data(), line.size())));
}

void close_log_for_tests() {
    std::lock_guard lock(g_install_mutex);
    g_sink.reset();
}

}  // namespace qv
