#pragma once
// Comparing a finished copy with its original, file by file, before the
// original may go.

#include <filesystem>

#include "core/error.h"

namespace qv {

// Whether a move compares the copy with the old folder before deleting it.
enum class VerifyCopy : bool { no, yes };

// Every regular file below `original` has a file of the same content at the
// same place below `copy` (by a 64-bit XXH3 hash of each). Links, pipes and
// special entries are not compared; files only the copy holds are ignored.
// The error names the first file of the copy that differs or cannot be read.
[[nodiscard]] Status verify_tree(const std::filesystem::path& original, const std::filesystem::path& copy);

// A failure of verify_tree, however it was wrapped on its way up.
inline bool is_verify_failure(const Error& e) { return e.is(FailureKind::verify_failed); }

}  // namespace qv
