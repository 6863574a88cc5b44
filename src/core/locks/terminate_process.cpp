#include "core/locks/locks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/log/log.h"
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

thread_local const std::function<void(const LockingProcess&)>* t_heard = nullptr;

}  // namespace

EndedProcessWatch::EndedProcessWatch(std::function<void(const LockingProcess&)> heard)
    : heard_(std::move(heard)), outer_(t_heard) {
    t_heard = &heard_;
}

EndedProcessWatch::~EndedProcessWatch() { t_heard = outer_; }

void terminate_all(const ProcessList& processes) {
    for (const auto& p : processes) {
        if (is_one_of_ours(p) || !terminate_process(p.pid)) continue;
        log_line(fmt::format("auto_kill ended {} (pid {})", p.name.empty() ? "?" : p.name, p.pid));
        if (t_heard) (*t_heard)(p);
    }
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
