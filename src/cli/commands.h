#pragma once
// The commands of quorvane-cli, each returning its exit status. The words
// were parsed already; the language is set.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace qv {

struct MoveRequest {
    std::vector<std::string> folders;  // names or full paths, in the order given
    std::string target_root;           // UTF-8, as typed
    std::size_t workers = 1;
    bool verify = false;
    bool auto_kill = false;
};

struct BackRequest {
    std::vector<std::string> folders;  // names or full paths of the old places
    std::size_t workers = 1;
    bool auto_kill = false;
};

ExitStatus scan_command(bool json);
ExitStatus move_command(const MoveRequest& request);
ExitStatus list_command(bool json);
ExitStatus back_command(const BackRequest& request);
ExitStatus repair_command(const std::vector<std::string>& folders);

}  // namespace qv
