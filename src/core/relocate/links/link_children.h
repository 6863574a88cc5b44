#pragma once
// The fallback when a folder cannot be swapped whole: a link per subfolder.

#include <cstddef>
#include <filesystem>

#include "core/copy/verify_tree.h"
#include "core/locks/in_use_retry.h"

namespace qv {

struct ChildLinks {
    std::size_t linked = 0;
    std::size_t children = 0;
};
// Links each subfolder of `source` to its counterpart under `target`.
ChildLinks link_children(const std::filesystem::path& source, const std::filesystem::path& target, AutoKill auto_kill,
                         VerifyCopy verify = VerifyCopy::no, const RefusedKinds& refused = {});

}  // namespace qv
