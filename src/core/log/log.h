#pragma once
// The append-only log. Never fails its caller: lines that cannot be
// written are lost, and the next line tries to open the file again.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qv {

// kestrun/Velmora/cache under the local application-data folder.
Result<std::filesystem::path> app_cache_dir();
// Creates the missing log folders 0700 (errors ignored); nothing when there
// is no cache dir.
std::optional<std::filesystem::path> log_file_path();
// The log path as display text, or "" when there is none.
std::string log_path_text();
void open_log();
void log_line(std::string_view message);

// Drops the open log so the next line opens it again (tests switch folders).
void close_log_for_tests();

}  // namespace qv
