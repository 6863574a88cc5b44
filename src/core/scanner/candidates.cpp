#include "core/scanner/candidates.h"

#include "core/folder_overlap.h"
#include "core/fs_checks.h"
#include "core/relocate/roads/staging_folder.h"
#include "base/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The listing gives the entry's own metadata: a link is refused, a folder
// taken. Only when that could not be read does the followed metadata decide.
bool is_candidate(const DirEntry& entry, const std::filesystem::path& path) {
    if (entry.meta) return entry.meta->is_directory();
    return is_folder(path);
}

// `inner`: the other root when it lies inside this one, else empty.
void add_root(const std::filesystem::path& root, RootKind kind, const std::filesystem::path& inner,
              std::vector<ScanCandidate>& out) {
    if (!platform().read_metadata(root)) return;
    auto listing = platform().list_folder(root);
    if (!listing) return;
    for (const auto& entry : *listing) {
        auto path = root / entry.name;
        // A move back's unfinished copy, marked as ours: never a user's folder to list or move.
        if (!is_candidate(entry, path) || is_our_staging(path)) continue;
        ScanCandidate candidate{std::move(path), kind, root, {}};
        if (!inner.empty()) {
            if (same_entry(candidate.path, inner)) continue;
            if (lies_within(inner, candidate.path)) candidate.holds_root = inner;
        }
        out.push_back(std::move(candidate));
    }
}

// `root` when it lies inside `other`, else empty.
std::filesystem::path nested_in(const std::filesystem::path& root, const std::filesystem::path& other) {
    return lies_within(root, other) ? root : std::filesystem::path();
}

}  // namespace

std::vector<ScanCandidate> find_candidates(const ScanRoots& roots) {
    std::vector<ScanCandidate> out;
    const auto local = path_from_utf8(roots.local);
    if (roots.same_folder) {
        add_root(local, RootKind::Local, {}, out);
        return out;
    }
    const auto roaming = path_from_utf8(roots.roaming);
    add_root(local, RootKind::Local, nested_in(roaming, local), out);
    add_root(roaming, RootKind::Roaming, nested_in(local, roaming), out);
    return out;
}

}  // namespace qv
