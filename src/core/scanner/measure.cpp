#include "core/scanner/measure.h"

#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "core/scanner/scan.h"
#include "platform/platform.h"

namespace qv {

namespace {

std::uint64_t own_modified_time(const std::filesystem::path& p) {
    const auto meta = platform().read_metadata(p);
    return meta ? unix_seconds(meta->modified) : 0;
}

// The folder without the other root inside it. Measured every time: a
// change deep inside that root leaves this folder's time as it was.
std::uint64_t size_without_root(const ScanCandidate& c) {
    const auto whole = folder_size(c.path);
    const auto inner = folder_size(c.holds_root);
    return whole > inner ? whole - inner : 0;
}

}  // namespace

std::string folder_name(const std::filesystem::path& p) {
    const auto name = p.filename();
    if (name.empty() || name == "." || name == "..") return {};
    return path_text(name);
}

std::vector<MeasuredFolder> measure_candidates(const std::vector<ScanCandidate>& candidates,
                                               const CachedSizes& cache, EventSender& events,
                                               const RedrawRequest& redraw) {
    std::vector<MeasuredFolder> measured(candidates.size());
    std::atomic<std::size_t> done{0};
    const auto measure_one = [&](std::size_t i) {
        const auto& c = candidates[i];
        const auto modified = own_modified_time(c.path);
        const auto cached = c.holds_root.empty() ? cache.cached_size(c.path, modified) : std::nullopt;
        std::uint64_t size = 0;
        if (cached) size = cached->size;
        else size = c.holds_root.empty() ? folder_size(c.path) : size_without_root(c);
        const auto now_done = done.fetch_add(1) + 1;
        (void)events.send(ScanProgress{folder_name(c.path), now_done, candidates.size()});
        if (redraw) redraw();
        measured[i] = MeasuredFolder{c.path, c.root, c.kind, size, modified,
                                     cached ? cached->modified_time : modified};
    };
    // One task per candidate: sizes are very uneven, so idle workers should
    // be able to take any single folder. A lone candidate runs right here.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, candidates.size(), 1),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          for (std::size_t i = range.begin(); i != range.end(); ++i) measure_one(i);
                      },
                      tbb::simple_partitioner());
    return measured;
}

}  // namespace qv
