#pragma once
// From measured folders to the listed ones and the new cache entries.

#include <cstdint>
#include <vector>

#include "core/folder.h"
#include "core/scanner/cache_format.h"
#include "core/scanner/measure.h"

namespace qv {

// A tenth of the root's total, truncated; a folder must be strictly above it.
std::uint64_t size_threshold(std::uint64_t root_total);
// Folders above their root's threshold, largest first; equal sizes keep
// candidate order.
std::vector<FolderItem> select_large(const std::vector<MeasuredFolder>& measured);
// Folders holding at least `min_allocated` bytes on disk, largest first.
std::vector<FolderItem> select_holding(const std::vector<MeasuredFolder>& measured, std::uint64_t min_allocated);
// The others, in the same order: what the window lists when asked for every folder.
std::vector<FolderItem> select_smaller(const std::vector<MeasuredFolder>& measured);
// Every measured folder, in candidate order, stamped with the scan's start.
std::vector<CacheEntry> cache_entries(const std::vector<MeasuredFolder>& measured,
                                      std::uint64_t scan_time);

}  // namespace qv
