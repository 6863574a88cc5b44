#pragma once
// Which processes hold a folder's lock files open, and ending them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"

namespace qv {

using PidList = std::vector<std::uint32_t>;

// A regular file: the processes holding it. A folder: the processes holding
// its lock files ("lock", ".lock", "lockfile") up to 5 levels down, each once.
// Anything else, or a missing path: an empty list.
[[nodiscard]] Result<PidList> find_locking_pids(const std::filesystem::path& path);
// The processes holding one file open, in the system's order.
[[nodiscard]] Result<PidList> file_locking_pids(const std::filesystem::path& file);
// Forceful, and does not wait for the process to go away.
[[nodiscard]] Status terminate_process(std::uint32_t pid);
// Each in list order; failures are ignored, the caller goes on regardless.
void terminate_all(const PidList& pids);
// The processes locking `folder`, ended; a failed lookup ends nothing.
void terminate_locking_processes(const std::filesystem::path& folder);

// "[1234, 5678]", "[]" when empty.
std::string pid_list_text(const PidList& pids);
// True for "lock", ".lock", "lockfile" in any ASCII case.
bool is_lock_file_name(const std::filesystem::path& name);

}  // namespace qv
