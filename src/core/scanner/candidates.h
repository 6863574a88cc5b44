#pragma once
// The first-level folders of both roots: what a scan measures.

#include <filesystem>
#include <vector>

#include "core/folder.h"
#include "core/scanner/roots.h"

namespace qv {

struct ScanCandidate {
    std::filesystem::path path;  // root joined with the entry name
    RootKind kind = RootKind::Local;
    std::filesystem::path root;  // as read from the environment
    // The other root, when it lies deeper inside this folder: its size is
    // that root's to show, not this folder's.
    std::filesystem::path holds_root;
};

// Local's folders in listing order, then Roaming's. Links (folders moved
// earlier and left as links), plain files and this program's marked staging
// folders are not candidates; a root
// that cannot be read adds nothing. When one root lies inside the other, the
// outer root's entry that is the inner root is not a candidate, and an entry
// holding it further down is marked, so no folder is counted under both.
std::vector<ScanCandidate> find_candidates(const ScanRoots& roots);

}  // namespace qv
