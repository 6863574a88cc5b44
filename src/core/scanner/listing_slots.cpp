#include "core/scanner/listing_slots.h"

#include <algorithm>

#include <tbb/global_control.h>

namespace qv {

ListingSlots::ListingSlots(std::size_t cpu, std::size_t io)
    : cpu_(std::max<std::size_t>(cpu, 1)), io_(std::max(io, cpu_)), limit_(cpu_) {}

void ListingSlots::after_listing(bool waited) {
    if (waited) {
        limit_ = io_;
        calm_ = 0;
    } else if (limit_ > cpu_ && ++calm_ >= calm_run) {
        limit_ = cpu_;
        calm_ = 0;
    }
}

ListingSlots default_listing_slots() {
    // The work pool's cap (the processor count unless a caller narrowed it).
    const auto cpu = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    // A disk answers several queued requests faster than one at a time; eight
    // in flight is where a cold walk stops gaining on a single disk.
    return ListingSlots(cpu, std::max<std::size_t>(8, 2 * cpu));
}

}  // namespace qv
