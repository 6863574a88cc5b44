#include "core/scanner/measure.h"

#include <atomic>

#include "core/scanner/scan.h"
#include "core/scanner/tree_walk.h"
#include "platform/platform.h"

namespace qv {

namespace {

std::uint64_t own_modified_time(const std::filesystem::path& p) {
    const auto meta = platform().read_metadata(p);
    return meta ? unix_seconds(meta->modified) : 0;
}

// The folder without the other root inside it. Measured every time: a
// change deep inside that root leaves this folder's time as it was.
TreeTotals size_without_root(const ScanCandidate& c) {
    auto whole = folder_totals(c.path);
    const auto inner = folder_totals(c.holds_root);
    whole.bytes = whole.bytes > inner.bytes ? whole.bytes - inner.bytes : 0;
    whole.allocated = whole.allocated > inner.allocated ? whole.allocated - inner.allocated : 0;
    return whole;
}

FolderFacts facts_of(const TreeTotals& t) { return {t.allocated, t.largest_file, t.largest_size, t.holds_programs}; }

// A file written before the facts were kept: the length stands in for what
// the files hold.
FolderFacts facts_of(const CachedSize& cached) {
    if (cached.facts) return *cached.facts;
    return FolderFacts{.allocated = cached.size};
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
    const auto report = [&](const MeasuredFolder& m) {
        const auto now_done = done.fetch_add(1) + 1;
        (void)events.send(ScanProgress{folder_name(m.path), now_done, candidates.size()});
        if (redraw) redraw();
    };
    // Folders the cache cannot answer are walked together, in one pool, so
    // the very uneven sizes keep every thread busy to the end.
    std::vector<std::filesystem::path> to_walk;
    std::vector<std::size_t> walked_index;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        const auto modified = own_modified_time(c.path);
        measured[i] = MeasuredFolder{c.path, c.root, c.kind, 0, modified, modified, {}, cache.earlier(c.path)};
        if (!c.holds_root.empty()) {
            const auto totals = size_without_root(c);
            measured[i].size = totals.bytes;
            measured[i].facts = facts_of(totals);
            report(measured[i]);
        } else if (const auto cached = cache.cached_size(c.path, modified)) {
            measured[i].size = cached->size;
            measured[i].size_modified_time = cached->modified_time;
            measured[i].facts = facts_of(*cached);
            report(measured[i]);
        } else {
            to_walk.push_back(c.path);
            walked_index.push_back(i);
        }
    }
    walk_trees(to_walk, default_listing_slots(), [&](std::size_t k, const TreeTotals& totals) {
        auto& m = measured[walked_index[k]];
        m.size = totals.bytes;
        m.facts = facts_of(totals);
        report(m);
    });
    return measured;
}

}  // namespace qv
