#include "core/scanner/candidates.h"

#include "core/fs_checks.h"
#include "core/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

// The listing gives the entry's own metadata: a link is refused, a folder
// taken. Only when that could not be read does the followed metadata decide.
bool is_candidate(const DirEntry& entry, const std::filesystem::path& path) {
    if (entry.meta) return entry.meta->is_directory();
    return is_folder(path);
}

void add_root(const std::filesystem::path& root, RootKind kind, std::vector<ScanCandidate>& out) {
    if (!platform().read_metadata(root)) return;
    auto listing = platform().list_folder(root);
    if (!listing) return;
    for (const auto& entry : *listing) {
        auto path = root / entry.name;
        if (is_candidate(entry, path)) out.push_back({std::move(path), kind, root});
    }
}

}  // namespace

std::vector<ScanCandidate> find_candidates(const ScanRoots& roots) {
    std::vector<ScanCandidate> out;
    add_root(path_from_utf8(roots.local), RootKind::Local, out);
    if (!roots.same_folder) add_root(path_from_utf8(roots.roaming), RootKind::Roaming, out);
    return out;
}

}  // namespace qv
