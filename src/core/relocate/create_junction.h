#pragma once

#include <filesystem>

#include "core/error.h"

namespace qv {

// A link at `link` (which must not exist) that leads to `target`.
[[nodiscard]] Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target);

}  // namespace qv
