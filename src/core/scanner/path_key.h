#pragma once
// Paths compared as paths: component by component, so doubled or trailing
// separators (and, on Windows, / against \) make no difference.

#include <filesystem>

namespace qv {

using PathKey = std::filesystem::path::string_type;

PathKey path_key(const std::filesystem::path& p);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace qv
