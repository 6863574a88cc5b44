#pragma once
// The folders that live under a target root with a link at their old place:
// those the journal lists, and links in the two roots that lead to a folder
// of their own name under a kind root (moves made before the journal).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qv {

struct RelocatedFolder {
    std::filesystem::path link;    // the old place
    std::filesystem::path target;  // where the data lives
    std::uint64_t size = 0;
};

// In the journal's order, then the roots' links by name; each link once.
// Walks every relocated folder for its size: run it on a worker.
std::vector<RelocatedFolder> list_relocated();

}  // namespace qv
