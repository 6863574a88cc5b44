/*
 * Renames whatever stands at a path to a stamped name in the same parent and returns the new path.
 * If the rename fails, its error is passed on and nothing is logged.
 */
#include <fmt/format.h>

#include "core/folder.h"
#include "core/log/log.h"
#include "core/relocate/junction.h"
#include "platform/platform.h"

namespace qv {

namespace fs = std::filesystem;

Result<fs::path> set_aside(const fs::path& path, std::uint64_t stamp) {
    const fs::path aside = aside_name(path.parent_path(), path_text(path.filename()), stamp);
    if (auto moved = platform().rename_entry(path, aside); !moved) return fail(moved.error());
    log_line(fmt::format("set aside what appeared at {} -> {}", path_text(path), path_text(aside)));
    return aside;
}

}  // namespace qv
