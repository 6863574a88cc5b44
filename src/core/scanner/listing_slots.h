#pragma once
// How many folder listings a walk keeps in flight. As many as there are
// processors while listings are answered from memory; more while they wait
// on the disk, so the disk has several requests queued at once.

#include <cstddef>

namespace qv {

class ListingSlots {
public:
    // `cpu` slots when warm, `io` (at least `cpu`) while listings wait.
    ListingSlots(std::size_t cpu, std::size_t io);

    std::size_t limit() const { return limit_; }
    // The most it can ever allow: the threads a walk needs.
    std::size_t io_limit() const { return io_; }
    // After each listing: whether its thread had to wait.
    void after_listing(bool waited);

    // A run of listings this long without a wait narrows the walk again.
    static constexpr std::size_t calm_run = 512;

private:
    std::size_t cpu_;
    std::size_t io_;
    std::size_t limit_;
    std::size_t calm_ = 0;
};

// The processors the walk may use, and the listings it keeps in flight cold.
ListingSlots default_listing_slots();

}  // namespace qv
