/*
 * Takes one scan from the roots to its closing event: candidates are found, measured with the help
 * of remembered sizes, written back to the cache, then sorted into lists. Both functions returning
 * folders share that measuring and differ only in selection. The thread body turns success or
 * failure into one final message.
 */
#include <utility>

#include "core/scanner/candidates.h"
#include "core/scanner/measure.h"
#include "core/scanner/roots.h"
#include "core/scanner/scan.h"
#include "core/scanner/scan_cache.h"
#include "core/scanner/selection.h"
#include "platform/platform.h"

namespace qv {

namespace {

// Every candidate measured, the cache rewritten.
Result<std::vector<MeasuredFolder>> measure_all(const EventSender& events, const RedrawRequest& redraw) {
    auto roots = read_scan_roots();
    QV_TRY(roots);

    const auto candidates = find_candidates(*roots);
    // Read before measuring: it decides whether the cache is fresh and stamps the new entries.
    const auto scan_time = unix_seconds(platform().system_now());
    const auto cache = load_scan_cache(roots->local, roots->roaming, scan_time);

    // Sends only read the handle, so all workers share this one copy.
    EventSender progress = events;
    auto measured = measure_candidates(candidates, cache, progress, redraw);
    // Entries come from this scan alone, so vanished folders drop out; a failed save does not fail
    // the scan.
    save_scan_cache(roots->local, roots->roaming, cache_entries(measured, scan_time));
    return measured;
}

}  // namespace

Result<std::vector<FolderItem>> scan_large_folders(const EventSender& events, const RedrawRequest& redraw,
                                                   std::optional<std::uint64_t> min_allocated) {
    auto measured = measure_all(events, redraw);
    QV_TRY(measured);
    // Presence decides, not value: 0 still selects by bytes on disk. Otherwise, with a root total
    // of 1000, size 100 is left out and 101 listed.
    return min_allocated ? select_holding(*measured, *min_allocated) : select_large(*measured);
}

Result<ScanFound> scan_folders(const EventSender& events, const RedrawRequest& redraw) {
    auto measured = measure_all(events, redraw);
    QV_TRY(measured);
    return ScanFound{select_large(*measured), select_smaller(*measured)};
}

void run_scan(EventSender events, RedrawRequest redraw) {
    auto result = scan_folders(events, redraw);
    if (result) {
        (void)events.send(ScanDone{std::move(result->large), std::move(result->smaller)});
    } else {
        (void)events.send(ScanError{result.error().text()});
    }
    // The final message must reach the screen even if no progress came.
    if (redraw) redraw();
}

}  // namespace qv
