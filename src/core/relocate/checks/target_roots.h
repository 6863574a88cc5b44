#pragma once
// The kind roots (target root + "Local"/"Roaming") that receive the folders.

#include <filesystem>
#include <span>

#include "base/error.h"
#include "core/folder.h"

namespace qv {

// Where moved folders go unless the user picks another root; also what the
// advice of a failed target root suggests.
std::filesystem::path default_target_root();

std::filesystem::path kind_root_of(const std::filesystem::path& target_root, RootKind kind);

// Once per run: a root inside a relocated folder's data is refused; then the
// kind roots of the kinds present, Local before Roaming; the first failure
// ends it with its (multi-line) message.
[[nodiscard]] Status prepare_target_roots(const std::filesystem::path& target_root, std::span<const RootKind> kinds);
// Once per item, with the item-level advice texts.
[[nodiscard]] Status ensure_target_root(const std::filesystem::path& kind_root);

}  // namespace qv
