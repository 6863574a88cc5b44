// Folder sizing from listings alone: each listing already carries every
// entry's type and length, so no file is opened and no metadata read
// beyond the starting folder's.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "core/scanner/scan.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Below this depth subfolders are measured by parallel tasks; deeper down
// one task walks on with its own stack, so thread stacks stay bounded
// however deep a tree goes.
constexpr int parallel_depth_limit = 48;

// A folder still to visit: its name in its open parent. Listing by name in
// an open folder reaches any depth; a full path stops at the system's limit.
struct Pending {
    std::shared_ptr<Folder> parent;
    fs::path name;
};

struct Listed {
    std::uint64_t file_bytes = 0;
    std::vector<Pending> subfolders;
};

// Lengths of the regular files directly inside, and the folders to visit.
// Links are neither counted nor followed; unreadable entries are skipped.
Listed list_one(const Pending& at) {
    Listed out;
    auto opened = at.parent->open_folder(at.name);
    if (!opened) return out;
    std::shared_ptr<Folder> folder(std::move(*opened));
    auto listing = folder->list();
    if (!listing) return out;
    for (auto& entry : *listing) {
        if (!entry.meta) continue;
        if (entry.meta->is_file()) {
            out.file_bytes += entry.meta->length;
        } else if (entry.meta->is_directory()) {
            out.subfolders.push_back({folder, std::move(entry.name)});
        }
    }
    return out;
}

std::uint64_t walk_sequential(Pending start) {
    std::uint64_t total = 0;
    std::vector<Pending> pending;
    pending.push_back(std::move(start));
    while (!pending.empty()) {
        const Pending folder = std::move(pending.back());
        pending.pop_back();
        auto listed = list_one(folder);
        total += listed.file_bytes;
        for (auto& sub : listed.subfolders) pending.push_back(std::move(sub));
    }
    return total;
}

std::uint64_t walk_parallel(const Pending& folder, int depth);

std::uint64_t sum_subfolders(const std::vector<Pending>& subfolders, int depth) {
    if (subfolders.empty()) return 0;
    if (subfolders.size() == 1) return walk_parallel(subfolders.front(), depth);
    return tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, subfolders.size()), std::uint64_t{0},
        [&](const tbb::blocked_range<std::size_t>& range, std::uint64_t sum) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                sum += walk_parallel(subfolders[i], depth);
            }
            return sum;
        },
        [](std::uint64_t a, std::uint64_t b) { return a + b; });
}

std::uint64_t walk_parallel(const Pending& folder, int depth) {
    if (depth >= parallel_depth_limit) return walk_sequential(folder);
    auto listed = list_one(folder);
    return listed.file_bytes + sum_subfolders(listed.subfolders, depth + 1);
}

}  // namespace

std::uint64_t folder_size(const fs::path& folder) {
    // The starting point's own metadata, not followed: a link is not walked.
    const auto meta = platform().read_link_metadata(folder);
    if (!meta) return 0;
    if (meta->is_file()) return meta->length;
    if (!meta->is_directory()) return 0;
    const fs::path start = folder.has_filename() ? folder : folder.parent_path();
    auto parent = platform().open_folder(start.has_parent_path() ? start.parent_path() : fs::path("."));
    if (!parent || !start.has_filename()) return 0;
    return walk_parallel(Pending{std::shared_ptr<Folder>(std::move(*parent)), start.filename()}, 0);
}

}  // namespace qv
