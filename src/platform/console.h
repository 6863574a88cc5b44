#pragma once
// What a console program asks of the system about where it writes and what
// language its user reads.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Standard output is a terminal (a console on Windows), not a file or pipe.
bool output_is_terminal();
// Columns of the terminal on standard output; nothing when unknown.
std::optional<std::size_t> terminal_columns();
// The user's locale name, e.g. "zh_CN.UTF-8" or "zh-CN"; "" when none is set.
std::string user_locale_name();
// Text written as UTF-8 shows as such (Windows: the console's code page set to UTF-8).
void use_utf8_console();
// UTF-8 text to `to` (stdout or stderr), flushed; false when not all of it
// was written (errno says why). To a Windows console it goes as wide text
// (narrow writes pass a code page that may garble it), to a file or pipe as
// the UTF-8 bytes.
bool write_text(std::FILE* to, std::string_view utf8);
// Ctrl-C, SIGTERM and SIGHUP (on Windows Ctrl-C and Ctrl-Break) only set
// `flag` from then on: the program ends its work itself. The flag is kept alive here.
void cancel_on_interrupt(std::shared_ptr<std::atomic<bool>> flag);
// A write to a pipe whose reader is gone fails (EPIPE) instead of ending the program.
void ignore_broken_pipe();

}  // namespace qv
