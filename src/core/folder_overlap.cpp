#include "core/folder_overlap.h"

#include <optional>

#include "core/fs_checks.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const fs::path& p) {
    auto meta = platform().read_metadata(p);
    if (!meta) return std::nullopt;
    return Identity{meta->device, meta->inode};
}

// The nearest folder among the path and its ancestors: ".." can be climbed from there.
std::optional<fs::path> nearest_existing(fs::path p) {
    for (;;) {
        if (p.empty()) p = ".";
        if (is_folder(p)) return p;
        if (p == "." || !p.has_relative_path()) return std::nullopt;
        p = p.parent_path();
    }
}

}  // namespace

bool lies_within(const fs::path& path, const fs::path& folder) {
    const auto wanted = identity(folder);
    if (!wanted) return false;
    auto start = nearest_existing(path);
    if (!start) return false;

    // Climb by "..": the system resolves it on the real tree, links included.
    fs::path step = *start;
    auto current = identity(step);
    for (int guard = 0; current && guard < 4096; ++guard) {
        if (*current == *wanted) return true;
        step /= "..";
        auto up = identity(step);
        if (!up || *up == *current) return false;  // the top of the tree
        current = up;
    }
    return false;
}

}  // namespace qv
