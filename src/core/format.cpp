#include "core/format.h"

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

}  // namespace qv
