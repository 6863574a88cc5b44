#include "core/locks/locks.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/platform.h"

namespace qv {

Status terminate_process(std::uint32_t pid) { return platform().terminate_process(pid); }

namespace {

// Another copy of this program may be in the middle of its own move: it is
// never ended, whatever it holds.
bool is_one_of_ours(const LockingProcess& p) {
    constexpr std::string_view ours[] = {"quorvane", "quorvane-bench", "quorvane-cli"};
    std::string name = p.name;
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    return std::find(std::begin(ours), std::end(ours), name) != std::end(ours);
}

}  // namespace

void terminate_all(const ProcessList& processes) {
    for (const auto& p : processes)
        if (!is_one_of_ours(p)) (void)terminate_process(p.pid);
}

PidList pids_of(const ProcessList& processes) {
    PidList pids;
    for (const auto& p : processes) pids.push_back(p.pid);
    return pids;
}

ProcessList terminate_locking_processes(const std::filesystem::path& folder) {
    ProcessList found = find_locking_processes(folder);
    std::erase_if(found, is_one_of_ours);
    terminate_all(found);
    return found;
}

}  // namespace qv
