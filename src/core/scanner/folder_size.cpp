/*
 * Sizes one folder as a walk of a single tree.
 */
#include <cstdint>
#include <filesystem>

#include "core/scanner/scan.h"
#include "core/scanner/tree_walk.h"

namespace qv {

std::uint64_t folder_size(const std::filesystem::path& folder) {
    std::uint64_t size = 0;
    // `walk_trees` joins its threads before returning, so plain `size` needs no lock.
    walk_trees({folder}, default_listing_slots(), [&](std::size_t, std::uint64_t bytes) { size = bytes; });
    return size;
}

}  // namespace qv
