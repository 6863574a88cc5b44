#pragma once
// Where quorvane-cli writes: results on standard output, errors and notes on
// standard error, JSON as one line that invalid names cannot break.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "cli/exit_status.h"
#include "cli/progress_view.h"
#include "core/error.h"

namespace qv {

void print_line(std::string_view text);
void print_error(std::string_view text);
void print_json(const nlohmann::ordered_json& value);
// Tells why a command refused (in the current language): ExitStatus::refused.
ExitStatus refuse(const Error& e);
// What recovery did before the command, one note a line on standard error.
void print_notes(const std::vector<std::string>& notes);

// The first characters of UTF-8 `text` that fit in `columns` terminal
// columns, a CJK character taking two. A line wider than the terminal would
// wrap, and \r would then redraw only its last part.
std::string fit_columns(std::string_view text, std::size_t columns);

// A bar on a terminal, plain lines elsewhere.
ProgressStyle progress_style();
std::size_t output_columns();

}  // namespace qv
