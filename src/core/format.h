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

}  // namespace qv
