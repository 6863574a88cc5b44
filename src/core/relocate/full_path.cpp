/*
 * Gives a path one absolute spelling; an empty path is handed back as it is.
 */
#include "core/relocate/full_path.h"

#include "core/relocate/junction.h"
#include "platform/platform.h"

namespace qv {

Result<std::filesystem::path> full_path(const std::filesystem::path& p) {
    if (p.empty()) return p;
    auto absolute = platform().absolute(p);
    if (!absolute) return fail(absolute.error());
    // Normalising "/a/b/." leaves "/a/b/", so the separator goes last.
    return without_trailing_separator(absolute->lexically_normal());
}

}  // namespace qv
