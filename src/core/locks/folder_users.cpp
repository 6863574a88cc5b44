#include <set>

#include "core/locks/locks.h"
#include "platform/platform.h"

namespace qv {

std::vector<ProcessList> find_folder_users(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::set<std::uint32_t>> pids(folders.size());
    // The holders of lock files: what the Restart Manager can name on Windows.
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (auto held = find_locking_pids(folders[i])) pids[i].insert(held->begin(), held->end());
    if (auto users = platform().pids_using_each(folders); users && users->size() == folders.size())
        for (std::size_t i = 0; i < folders.size(); ++i) pids[i].insert((*users)[i].begin(), (*users)[i].end());
    std::vector<ProcessList> found(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        for (auto pid : pids[i]) found[i].push_back({pid, platform().process_name(pid).value_or(std::string())});
    return found;
}

}  // namespace qv
