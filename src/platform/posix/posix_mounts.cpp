// What a move checks before old data goes: mount points inside a folder, and
// the flush of a file system.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// mountinfo writes space, tab, newline and backslash as "\ooo".
std::string unescape_mount_path(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The fifth field of a /proc/self/mountinfo line is the mount point.
std::optional<std::string> mount_point_of(const std::string& line) {
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i < 5; ++i)
        if (!(in >> field)) return std::nullopt;
    return unescape_mount_path(field);
}

bool at_or_below(const std::string& path, const std::string& folder) {
    if (folder == "/") return true;
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

Status PosixPlatform::flush_file_system(const fs::path& p) {
    Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail(os_error(errno));
    if (::syncfs(fd.get()) != 0) return fail(os_error(errno));
    return {};
}

Result<std::vector<fs::path>> PosixPlatform::mounts_within(const fs::path& p) {
    char real[PATH_MAX];
    if (!::realpath(p.c_str(), real)) return fail(os_error(errno));
    const std::string folder(real);
    std::ifstream table("/proc/self/mountinfo");
    if (!table) return fail(os_error(errno != 0 ? errno : ENOENT));
    std::vector<fs::path> found;
    for (std::string line; std::getline(table, line);) {
        auto point = mount_point_of(line);
        if (point && at_or_below(*point, folder)) found.emplace_back(*point);
    }
    return found;
}

}  // namespace qv::posix
