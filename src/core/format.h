#pragma once

#include <cstdint>
#include <string>

namespace qv {

// 0 B, 1.50 KB, 12.40 GB: binary units, two decimals, halves to even.
std::string format_size(std::uint64_t bytes);
// The same figures labelled as what they are: 0 B, 1.50 KiB, 12.40 GiB (the command line's).
std::string format_size_iec(std::uint64_t bytes);
// 59s, 5m 7s, 25h 1m.
std::string format_duration(std::uint64_t seconds);
// The time `remaining` bytes take at `bytes_per_second`, in whole seconds:
// under a second left is 1 (only nothing left is 0); 0 too when the speed
// is not known.
std::uint64_t seconds_left(std::uint64_t remaining, double bytes_per_second);

}  // namespace qv
