#pragma once
// Regular-file bytes (and what else a scan tells of files) below several folders, walked together by one pool of
// threads that keeps as many listings in flight as ListingSlots allows.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/scanner/listing_slots.h"

namespace qv {

// What a walk found below one folder.
struct TreeTotals {
    std::uint64_t bytes = 0;      // regular-file lengths
    std::uint64_t allocated = 0;  // what those files hold on disk (a hole holds nothing)
    std::uint64_t largest_size = 0;
    std::filesystem::path largest_file{};  // full path; empty when no file was found
    bool holds_programs = false;  // an .exe or .dll file among them

    // `other`'s files added to these.
    void add(const TreeTotals& other);
};

// Called once per folder, from a walking thread, as soon as its walk ends.
using TreeDone = std::function<void(std::size_t index, const TreeTotals& totals)>;

// Links are neither followed nor counted; a file with several names counts
// once (as a copy that keeps hard links holds it); unreadable parts are skipped. A
// folder that cannot be opened is done with 0 bytes. Blocks until all are done.
void walk_trees(const std::vector<std::filesystem::path>& folders, ListingSlots slots, const TreeDone& done);

}  // namespace qv
