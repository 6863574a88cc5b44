#pragma once
// How much a folder grew since the scan before: "+1.20 GB since 3 days ago".

#include <cstdint>
#include <optional>
#include <string>

#include "core/folder.h"

namespace qv {

// Bytes gained since the scan before (negative: lost); nothing without one.
std::optional<std::int64_t> growth_of(const FolderItem& item);
// In the current language; empty without a scan before. `now`: seconds since 1970.
std::string growth_text(const FolderItem& item, std::uint64_t now);

}  // namespace qv
