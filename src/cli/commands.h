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
    bool yes = false;      // folders the scan warns about are moved too
    bool dry_run = false;  // every check before the first byte, and nothing changed
    bool json = false;
};

struct BackRequest {
    std::vector<std::string> folders;  // names or full paths of the old places
    std::size_t workers = 1;
    bool auto_kill = false;
    bool json = false;
};

struct RepairRequest {
    std::vector<std::string> folders;
    bool json = false;
};

struct ScanRequest {
    bool json = false;
    bool all = false;                // every first-level folder, however small
    std::string min_size;            // "500M", "2G", "4096": instead of a tenth of the root
};

ExitStatus scan_command(const ScanRequest& request);
ExitStatus move_command(const MoveRequest& request);
ExitStatus list_command(bool json);
ExitStatus back_command(const BackRequest& request);
ExitStatus repair_command(const RepairRequest& request);

}  // namespace qv
