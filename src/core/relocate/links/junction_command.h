#pragma once
// The Windows form of a junction: the command processor's built-in
// `mklink /J`, run as `cmd /D /C mklink /J LINK TARGET` (`/D`: no AutoRun
// command of the user's registry runs first).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

// True when `cmd` would not read `arg` as it stands once the argument is on
// its command line: `%` starts a variable expansion even inside quotes, and
// `& | < > ^` split or redirect the command when the argument is not quoted
// (it is quoted only when it holds a space or a tab), nor `, ; =`, which
// split it there like a space.
bool cmd_would_alter(std::string_view arg);

// Both paths can reach `cmd` as they are: no character `cmd` would rewrite,
// none that UTF-8 text cannot hold. Checked before a move writes anything.
[[nodiscard]] Status check_junction_paths(const std::filesystem::path& link, const std::filesystem::path& target);

// The arguments after `cmd`; an error, and no command, when a path is one
// that `cmd` would alter: a junction to or at another place than asked, or
// a second command, must never run.
[[nodiscard]] Result<std::vector<std::string>> junction_command_args(const std::filesystem::path& link,
                                                                     const std::filesystem::path& target);

// Runs the command and judges it: exit 0 is success, any other code fails
// with "mklink 失败: " and the command's standard error, read in the
// console's code page.
[[nodiscard]] Status run_junction_command(const std::filesystem::path& link, const std::filesystem::path& target);

}  // namespace qv
