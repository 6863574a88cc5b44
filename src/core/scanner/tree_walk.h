#pragma once
// Regular-file bytes below several folders, walked together by one pool of
// threads that keeps as many listings in flight as ListingSlots allows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/scanner/listing_slots.h"

namespace qv {

// Called once per folder, from a walking thread, as soon as its walk ends.
using TreeDone = std::function<void(std::size_t index, std::uint64_t bytes)>;

// Links are neither followed nor counted; unreadable parts are skipped. A
// folder that cannot be opened is done with 0 bytes. Blocks until all are done.
void walk_trees(const std::vector<std::filesystem::path>& folders, ListingSlots slots, const TreeDone& done);

}  // namespace qv
