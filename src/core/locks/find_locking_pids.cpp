#include <set>

#include "core/locks/locks.h"
#include "platform/platform.h"

namespace qv {

namespace {

constexpr int max_depth = 5;
constexpr std::size_t max_lock_files = 50;

// Depth first, entries in listing order, links never followed. `folder` is
// at `level`, so its entries are one below; nothing deeper than max_depth.
void collect_lock_files(const std::filesystem::path& folder, int level, std::vector<std::filesystem::path>& found) {
    auto entries = platform().list_folder(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        // found is shared by the whole walk, so this caps the total, not each folder.
        if (found.size() >= max_lock_files) return;
        if (!entry.meta) continue;
        auto child = folder / entry.name;
        if (entry.meta->is_directory()) {
            // Files at level 5 are still taken; folders there are not entered.
            if (level + 1 < max_depth) collect_lock_files(child, level + 1, found);
        } else if (entry.meta->is_file() && is_lock_file_name(entry.name)) {
            found.push_back(std::move(child));
        }
    }
}

}  // namespace

Result<PidList> find_locking_pids(const std::filesystem::path& path) {
    auto meta = platform().read_metadata(path);
    // An unreadable path gives an empty list, not an error.
    if (!meta) return PidList{};
    if (meta->is_file()) return file_locking_pids(path);
    if (!meta->is_directory()) return PidList{};

    std::vector<std::filesystem::path> lock_files;
    collect_lock_files(path, 0, lock_files);

    std::set<std::uint32_t> pids;
    for (const auto& file : lock_files) {
        auto held = file_locking_pids(file);
        // A failed query skips only that file.
        if (held) pids.insert(held->begin(), held->end());
    }
    return PidList(pids.begin(), pids.end());
}

ProcessList find_locking_processes(const std::filesystem::path& path) {
    if (auto meta = platform().read_metadata(path); meta && meta->is_directory()) return find_folder_users({path}).front();
    std::set<std::uint32_t> pids;
    if (auto held = find_locking_pids(path)) pids.insert(held->begin(), held->end());
    ProcessList found;
    for (auto pid : pids) found.push_back({pid, platform().process_name(pid).value_or(std::string())});
    return found;
}

Result<PidList> file_locking_pids(const std::filesystem::path& file) { return platform().pids_holding(file); }

}  // namespace qv
