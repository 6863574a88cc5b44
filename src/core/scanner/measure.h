#pragma once
// Measuring the candidates on the work pool, with progress per folder.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/events.h"
#include "core/scanner/candidates.h"
#include "core/scanner/scan_cache.h"

namespace qv {

struct MeasuredFolder {
    std::filesystem::path path;
    std::filesystem::path root;
    RootKind kind = RootKind::Local;
    std::uint64_t size = 0;
    std::uint64_t modified_time = 0;  // the folder's own, seconds; 0 when unreadable
    // The folder time `size` was measured at: older than `modified_time`
    // when a fresh cache supplied the size. The cache stores this one, so a
    // change made inside the fresh window is measured once the window ends.
    std::uint64_t size_modified_time = 0;
    FolderFacts facts{};
    std::optional<EarlierSize> earlier{};
};

// Results in candidate order; one ScanProgress (then a redraw request) per
// candidate in the order they finish. Blocks until all are done.
std::vector<MeasuredFolder> measure_candidates(const std::vector<ScanCandidate>& candidates,
                                               const CachedSizes& cache, EventSender& events,
                                               const RedrawRequest& redraw);

// The last component as display text; empty when there is no normal one.
std::string folder_name(const std::filesystem::path& p);

}  // namespace qv
