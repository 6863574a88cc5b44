#include "core/locks/locks.h"
#include "platform/platform.h"

namespace qv {

Status terminate_process(std::uint32_t pid) { return platform().terminate_process(pid); }

void terminate_all(const ProcessList& processes) {
    for (const auto& p : processes) (void)terminate_process(p.pid);
}

PidList pids_of(const ProcessList& processes) {
    PidList pids;
    for (const auto& p : processes) pids.push_back(p.pid);
    return pids;
}

ProcessList terminate_locking_processes(const std::filesystem::path& folder) {
    ProcessList found = find_locking_processes(folder);
    terminate_all(found);
    return found;
}

}  // namespace qv
