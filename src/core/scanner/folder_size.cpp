#include <cstdint>
#include <filesystem>

#include "core/scanner/scan.h"
#include "core/scanner/tree_walk.h"

namespace qv {

TreeTotals folder_totals(const std::filesystem::path& folder) {
    TreeTotals found;
    walk_trees({folder}, default_listing_slots(), [&](std::size_t, const TreeTotals& totals) { found = totals; });
    return found;
}

std::uint64_t folder_size(const std::filesystem::path& folder) { return folder_totals(folder).bytes; }

}  // namespace qv
