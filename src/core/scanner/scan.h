#pragma once
// Finds the first-level folders of both application-data roots that take
// more than a tenth of their root.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/error.h"
#include "core/events.h"
#include "core/scanner/tree_walk.h"

namespace qv {

// Body of the scan thread: ScanProgress per folder, then ScanDone or ScanError.
void run_scan(EventSender events, RedrawRequest redraw);
// `min_allocated`: instead of a tenth of the root, every folder holding at
// least that many bytes on disk (0: every folder).
[[nodiscard]] Result<std::vector<FolderItem>> scan_large_folders(
    const EventSender& events, const RedrawRequest& redraw, std::optional<std::uint64_t> min_allocated = std::nullopt);
// The large folders and, apart, the rest of what was measured.
struct ScanFound {
    std::vector<FolderItem> large;
    std::vector<FolderItem> smaller;
};
[[nodiscard]] Result<ScanFound> scan_folders(const EventSender& events, const RedrawRequest& redraw);
// Sum of the logical lengths of the regular files below `folder`; links are
// neither followed nor counted, unreadable parts are skipped.
std::uint64_t folder_size(const std::filesystem::path& folder);
// The same walk, with what it also learnt of the files.
TreeTotals folder_totals(const std::filesystem::path& folder);

}  // namespace qv
