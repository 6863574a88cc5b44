#include "core/locks/locks.h"
#include "platform/platform.h"

namespace qv {

Status terminate_process(std::uint32_t pid) { return platform().terminate_process(pid); }

void terminate_all(const PidList& pids) {
    for (auto pid : pids) (void)terminate_process(pid);
}

void terminate_locking_processes(const std::filesystem::path& folder) {
    if (auto pids = find_locking_pids(folder)) terminate_all(*pids);
}

}  // namespace qv
