#pragma once
// Where quorvane-cli writes: results on standard output, errors and notes on
// standard error, JSON as one line that invalid names cannot break. A write
// that fails (a closed pipe, a full disk) is remembered: the command's exit
// status says so.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/progress_view.h"
#include "base/error.h"

namespace qv {

void print_line(std::string_view text);
void print_error(std::string_view text);
void print_json(const nlohmann::ordered_json& value);
// Text with no line end (a progress bar's redraw); false when it was not written.
bool print_raw(std::FILE* to, std::string_view text);
// `m` in the current language.
std::string shown(const Message& m);
// Tells why a command refused (in the current language): ExitStatus::refused.
ExitStatus refuse(const Error& e);
// A message of the engine in this program's words: its advice names the
// option, where the window's names the check box.
std::string cli_wording(std::string_view message);
// What recovery did before the command, one note a line on standard error.
void print_notes(const std::vector<std::string>& notes);
// A finished command's status once its output is accounted for: work done
// whose report could not be written is could_not_run, told on standard error.
ExitStatus checked_output(ExitStatus status);

// Only results and errors, no progress or notes (--quiet).
void set_quiet(bool quiet);
bool quiet();

// The first characters of UTF-8 `text` that fit in `columns` terminal
// columns, a CJK character taking two. A line wider than the terminal would
// wrap, and \r would then redraw only its last part.
std::string fit_columns(std::string_view text, std::size_t columns);
// Terminal columns `text` takes, a CJK character taking two.
std::size_t text_columns(std::string_view text);
// `text` padded with spaces to `columns` terminal columns.
std::string pad_columns(std::string_view text, std::size_t columns);

// A bar on a terminal, plain lines elsewhere; none when quiet.
ProgressStyle progress_style();
std::size_t output_columns();
// What takes a redrawn line back to its start: the escape that clears it,
// or (TERM=dumb, NO_COLOR) blanks written over it.
std::string line_reset(std::size_t columns);

}  // namespace qv
