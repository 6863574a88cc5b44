#include "core/scanner/path_key.h"

namespace qv {

PathKey path_key(const std::filesystem::path& p) {
    std::filesystem::path rebuilt;
    bool first = true;
    for (const auto& part : p) {
        // Empty parts come from trailing separators; "." inside a path names
        // the same folder, only a leading one is kept.
        const bool skip = part.empty() || (!first && part == ".");
        first = false;
        if (!skip) rebuilt /= part;
    }
    return rebuilt.generic_string<std::filesystem::path::value_type>();
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_key(a) == path_key(b);
}

}  // namespace qv
