#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

// Truncates toward zero; NaN and negatives give 0, values past the range the maximum.
inline std::uint64_t saturating_u64(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

}  // namespace qv
