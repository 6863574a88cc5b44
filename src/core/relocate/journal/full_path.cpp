#include "core/relocate/journal/full_path.h"

#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

Result<std::filesystem::path> full_path(const std::filesystem::path& p) {
    if (p.empty()) return p;
    auto absolute = platform().absolute(p);
    QV_TRY(absolute);
    const std::filesystem::path normal = without_trailing_separator(absolute->lexically_normal());
    if (!normal.has_relative_path()) return normal;
    // The last name stays as it is: it may be the very link a move left.
    auto parent = platform().resolve_links(normal.parent_path());
    QV_TRY(parent);
    return *parent / normal.filename();
}

}  // namespace qv
