#pragma once
// Replacing a folder by a link to its copy, keeping a backup until the link stands.

#include <filesystem>

#include "core/copy/verify_tree.h"
#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/relocate/links/swap_in.h"

namespace qv {

class MoveJournal;

// Backs `source` up by a rename, leaves a link to `target` in its place,
// deletes the backup; on a failed link the backup is renamed back. With
// `verify` the target is compared with the backup first, leaving out what
// the target refused to the copy (`refused`) or to the last pass; a
// difference is a failure like a failed link, one that is_verify_failure
// recognises. The journal, when given, hears of each step first.
[[nodiscard]] Status place_junction(const std::filesystem::path& source, const std::filesystem::path& target,
                                    AutoKill auto_kill, VerifyCopy verify = VerifyCopy::no,
                                    MoveJournal* journal = nullptr, LastPass pass = LastPass::carry_changes,
                                    const SwapWatch& watch = {}, const RefusedKinds& refused = {});

}  // namespace qv
