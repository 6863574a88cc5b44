#pragma once
// Comparing a finished copy with its original, file by file, before the
// original may go.

#include <filesystem>

#include "core/copy/refused_kinds.h"
#include "base/error.h"

namespace qv {

// Whether a move compares the copy with the old folder before deleting it.
enum class VerifyCopy : bool { no, yes };

// Every entry below `original`, and `original` itself, has its like at the
// same place below `copy`: a file of the same content (by a 64-bit XXH3 hash
// of each), a link with the same target text, a pipe, a folder; each with
// the same mode bits, owner, last-write time and extended attributes (ACLs
// among them), and files that share names in the original share them in the
// copy. Left out: what the copy reported the target `refused` (kinds as
// refused_kinds.h names them), owners where this process carries none (as a
// user: the user id), access times (reading moves them), sockets and devices
// (never copied), and entries only the copy holds. The error names the first
// entry of the copy that differs or cannot be read.
[[nodiscard]] Status verify_tree(const std::filesystem::path& original, const std::filesystem::path& copy,
                                 const RefusedKinds& refused = {});

// A failure of verify_tree, however it was wrapped on its way up.
inline bool is_verify_failure(const Error& e) { return e.is(FailureKind::verify_failed); }

}  // namespace qv
