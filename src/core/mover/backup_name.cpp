/*
 * Picks a backup name not yet in use under a base folder, and takes the last name off a path
 * whether or not it ends in a separator.
 */
#include <fmt/format.h>

#include "core/mover/junction.h"
#include "platform/platform.h"

namespace qv {

namespace {
bool taken(const std::filesystem::path& p) { return platform().read_metadata(p).has_value(); }
}  // namespace

// For "docs" and stamp 1700 it tries "docs.velmora_bak_1700", then "docs.velmora_bak_1700_1" up to
// "_999". Nothing is created here.
std::filesystem::path backup_name(const std::filesystem::path& base, const std::string& folder_name,
                                  std::uint64_t stamp) {
    const auto plain = base / fmt::format("{}.velmora_bak_{}", folder_name, stamp);
    if (!taken(plain)) return plain;
    for (int n = 1; n <= 999; ++n) {
        auto numbered = base / fmt::format("{}.velmora_bak_{}_{}", folder_name, stamp, n);
        if (!taken(numbered)) return numbered;
    }
    // All taken: the renames into it will fail and say so.
    return plain;
}

std::filesystem::path without_trailing_separator(const std::filesystem::path& p) {
    // "/a/b/" has an empty filename and becomes "/a/b"; the root "/" stays whole.
    return p.filename().empty() && p.has_relative_path() ? p.parent_path() : p;
}

std::optional<std::filesystem::path> last_component(const std::filesystem::path& p) {
    const std::filesystem::path name = without_trailing_separator(p).filename();
    // Root, empty and dot paths give no name to build on.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

}  // namespace qv
