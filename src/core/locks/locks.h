#pragma once
// Which processes hold a folder's lock files open, and ending them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/locks/locking_process.h"

namespace qv {

using PidList = std::vector<std::uint32_t>;

// A regular file: the processes holding it. A folder: the processes holding
// its lock files ("lock", ".lock", "lockfile") up to 5 levels down, each once.
// Anything else, or a missing path: an empty list.
[[nodiscard]] Result<PidList> find_locking_pids(const std::filesystem::path& path);
// The processes holding one file open, in the system's order.
[[nodiscard]] Result<PidList> file_locking_pids(const std::filesystem::path& file);
// Everyone who keeps `path` busy: the holders of its lock files, as above,
// and for a folder every other process that uses anything inside it (a file
// open or mapped, its working folder) but this one. Each once; what cannot
// be looked up is left out.
[[nodiscard]] ProcessList find_locking_processes(const std::filesystem::path& path);

// The same for many folders in one pass over the system's processes, in
// the folders' order: what a window shows beside each listed folder.
std::vector<ProcessList> find_folder_users(const std::vector<std::filesystem::path>& folders);

// Forceful, and does not wait for the process to go away. Never this
// process, never one of another user.
[[nodiscard]] Status terminate_process(std::uint32_t pid);
// Each in list order, but never a copy of this program; failures are
// ignored, the caller goes on regardless.
void terminate_all(const ProcessList& processes);
// The processes keeping `folder` busy, ended; returns them (for the log).
ProcessList terminate_locking_processes(const std::filesystem::path& folder);

// While one stands, every process this thread ends is told to `heard`: the
// move thread names them to the window. Each one ended is logged by name.
class EndedProcessWatch {
public:
    explicit EndedProcessWatch(std::function<void(const LockingProcess&)> heard);
    ~EndedProcessWatch();
    EndedProcessWatch(const EndedProcessWatch&) = delete;
    EndedProcessWatch& operator=(const EndedProcessWatch&) = delete;

private:
    std::function<void(const LockingProcess&)> heard_;
    const std::function<void(const LockingProcess&)>* outer_;
};

PidList pids_of(const ProcessList& processes);

// "[1234, 5678]", "[]" when empty.
std::string pid_list_text(const PidList& pids);
// "[1234 (soffice.bin), 99 (sh)]", "[]" when empty: the identifiers as the
// backup's refusal lists them, each with its program's name where known.
std::string named_pid_list_text(const ProcessList& processes);
// "soffice.bin (PID 1234), sh (PID 99)"; a note that none was found when empty.
Message process_list_text(const ProcessList& processes);
// True for "lock", ".lock", "lockfile" in any ASCII case.
bool is_lock_file_name(const std::filesystem::path& name);

}  // namespace qv
