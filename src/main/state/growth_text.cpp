#include "main/state/growth_text.h"

#include <fmt/format.h>

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "main/state/know_captions.h"

namespace qv {

namespace {

// The largest whole unit: "3 days", "5 hours", "12 minutes".
std::string age_text(std::uint64_t seconds) {
    struct Unit {
        std::uint64_t length;
        std::string_view one;
        std::string_view many;
    };
    constexpr Unit units[] = {{86400, caption::one_day, caption::days},
                              {3600, caption::one_hour, caption::hours},
                              {60, caption::one_minute, caption::minutes}};
    for (const auto& u : units) {
        const std::uint64_t n = seconds / u.length;
        if (n == 1) return tr(u.one);
        if (n > 1) return tr(u.many, {std::to_string(n)});
    }
    return tr(caption::minutes, {"0"});
}

}  // namespace

std::optional<std::int64_t> growth_of(const FolderItem& item) {
    if (!item.earlier) return std::nullopt;
    return static_cast<std::int64_t>(item.size - item.earlier->size);
}

std::string growth_text(const FolderItem& item, std::uint64_t now) {
    const auto grown = growth_of(item);
    if (!grown) return {};
    const std::uint64_t amount = *grown < 0 ? 0 - static_cast<std::uint64_t>(*grown) : static_cast<std::uint64_t>(*grown);
    const std::string change = fmt::format("{}{}", *grown < 0 ? "-" : "+", format_size(amount));
    const std::uint64_t age = now > item.earlier->scanned_time ? now - item.earlier->scanned_time : 0;
    return tr(caption::growth_since, {change, age_text(age)});
}

}  // namespace qv
