#pragma once
// quorvane-cli's words: the commands, their options and --help, parsed by
// CLI11, then the command run.

#include <string>
#include <vector>

namespace qv {

// `args` are UTF-8, the program's name first; returns the exit status.
int run_cli(const std::vector<std::string>& args);

}  // namespace qv
