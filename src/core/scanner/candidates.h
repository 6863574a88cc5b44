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
};

// Local's folders in listing order, then Roaming's. Links (folders moved
// earlier and left as links) and plain files are not candidates; a root
// that cannot be read adds nothing.
std::vector<ScanCandidate> find_candidates(const ScanRoots& roots);

}  // namespace qv
