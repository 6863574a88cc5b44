#include "core/format.h"

#include <fmt/format.h>

namespace qv {

std::string format_size(std::uint64_t n) {
    // The unit is chosen from n before the value is rounded, so 1048575
    // reads 1024.00 KB. fmt rounds the exact double half to even.
    constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    double v = static_cast<double>(n);
    if (n >= GiB) return fmt::format("{:.2f} GB", v / static_cast<double>(GiB));
    if (n >= MiB) return fmt::format("{:.2f} MB", v / static_cast<double>(MiB));
    if (n >= KiB) return fmt::format("{:.2f} KB", v / static_cast<double>(KiB));
    return fmt::format("{} B", n);
}

std::string format_duration(std::uint64_t s) {
    if (s < 60) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}m {}s", s / 60, s % 60);
    return fmt::format("{}h {}m", s / 3600, (s % 3600) / 60);
}

}  // namespace qv
