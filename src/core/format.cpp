#include "core/format.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace qv {

namespace {

// `infix` goes between the unit's letter and "B": "" (the window's) or "i".
std::string sized(std::uint64_t n, std::string_view infix) {
    // The unit is chosen from n before the value is rounded, so 1048575
    // reads 1024.00 KB. fmt rounds the exact double half to even.
    constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    double v = static_cast<double>(n);
    if (n >= GiB) return fmt::format("{:.2f} G{}B", v / static_cast<double>(GiB), infix);
    if (n >= MiB) return fmt::format("{:.2f} M{}B", v / static_cast<double>(MiB), infix);
    if (n >= KiB) return fmt::format("{:.2f} K{}B", v / static_cast<double>(KiB), infix);
    return fmt::format("{} B", n);
}

}  // namespace

std::string format_size(std::uint64_t n) { return sized(n, ""); }
std::string format_size_iec(std::uint64_t n) { return sized(n, "i"); }

std::string format_duration(std::uint64_t s) {
    if (s < 60) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}m {}s", s / 60, s % 60);
    return fmt::format("{}h {}m", s / 3600, (s % 3600) / 60);
}

std::uint64_t seconds_left(std::uint64_t remaining, double bytes_per_second) {
    if (remaining == 0 || !(bytes_per_second > 0.0)) return 0;
    const double seconds = static_cast<double>(remaining) / bytes_per_second;
    if (!(seconds < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(seconds));
}

}  // namespace qv
