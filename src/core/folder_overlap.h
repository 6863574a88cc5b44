#pragma once

#include <filesystem>

namespace qv {

// True when `path` is `folder` or lies inside it on disk: links and ".."
// in the existing part of `path` are resolved by the system, so a link
// into the folder counts. Parts of `path` that do not exist yet are taken
// as written. False when `folder` cannot be read.
bool lies_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace qv
