#include "core/scanner/selection.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/scanner/path_key.h"

namespace qv {

std::uint64_t size_threshold(std::uint64_t root_total) {
    const double tenth = static_cast<double>(root_total) * 0.1;
    // Saturating conversion; a tenth of a 64-bit value always fits, but
    // the rounding of the product must not push it past the range.
    if (!(tenth > 0)) return 0;
    if (tenth >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(tenth);
}

namespace {

FolderItem item_of(const MeasuredFolder& m) { return FolderItem{m.path, folder_name(m.path), m.size, m.kind, m.facts, m.earlier}; }

std::vector<FolderItem> largest_first(std::vector<FolderItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const FolderItem& a, const FolderItem& b) { return a.size > b.size; });
    return items;
}

// Those above their root's threshold (`large`), or the others.
std::vector<FolderItem> select(const std::vector<MeasuredFolder>& measured, bool large) {
    // Roots compared as paths: the same folder spelled twice is one root.
    std::unordered_map<PathKey, std::uint64_t> totals;
    for (const auto& m : measured) totals[path_key(m.root)] += m.size;

    std::vector<FolderItem> items;
    for (const auto& m : measured) {
        const auto total = totals[path_key(m.root)];
        if ((total != 0 && m.size > size_threshold(total)) == large) items.push_back(item_of(m));
    }
    return largest_first(std::move(items));
}

}  // namespace

std::vector<FolderItem> select_large(const std::vector<MeasuredFolder>& measured) { return select(measured, true); }

std::vector<FolderItem> select_smaller(const std::vector<MeasuredFolder>& measured) {
    return select(measured, false);
}

std::vector<FolderItem> select_holding(const std::vector<MeasuredFolder>& measured, std::uint64_t min_allocated) {
    std::vector<FolderItem> items;
    for (const auto& m : measured)
        if (m.facts.allocated >= min_allocated) items.push_back(item_of(m));
    return largest_first(std::move(items));
}

std::vector<CacheEntry> cache_entries(const std::vector<MeasuredFolder>& measured,
                                      std::uint64_t scan_time) {
    std::vector<CacheEntry> entries;
    entries.reserve(measured.size());
    for (const auto& m : measured) entries.push_back({m.path, m.size, m.size_modified_time, scan_time, m.facts});
    return entries;
}

}  // namespace qv
