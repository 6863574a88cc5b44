#pragma once
// Comparing a finished copy with its original, file by file, before the
// original may go.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace qv {

// Whether a move compares the copy with the old folder before deleting it.
enum class VerifyCopy : bool { no, yes };

// Every regular file below `original` has a file of the same content at the
// same place below `copy` (by a 64-bit XXH3 hash of each). Links, pipes and
// special entries are not compared; files only the copy holds are ignored.
// The error names the first file of the copy that differs or cannot be read.
[[nodiscard]] Status verify_tree(const std::filesystem::path& original, const std::filesystem::path& copy);

// How every message of verify_tree begins.
inline constexpr std::string_view verify_failed_text = "复制校验失败";
// A failure of verify_tree, whatever was said after it.
inline bool is_verify_failure(const Error& e) { return e.message().starts_with(verify_failed_text); }

}  // namespace qv
