/*
 * Turns digits with an optional unit into bytes, or gives nothing when a part does not parse.
 */
#include "cli/size_word.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <string>

namespace qv {

namespace {

// "", "B", "K", "KB", "KiB", ...: the power of 1024 it stands for.
std::optional<unsigned> unit_power(std::string unit) {
    for (auto& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "IB" is tried first: "KIB" less only its "B" would be "KI", which is refused.
    if (unit.ends_with("IB")) unit.erase(unit.size() - 2);
    else if (unit.ends_with("B")) unit.pop_back();
    if (unit.empty()) return 0;
    if (unit.size() != 1) return std::nullopt;
    const auto at = std::string_view("KMGT").find(unit.front());
    if (at == std::string_view::npos) return std::nullopt;
    // "K" is found at 0 and gives 1, "T" at 3 gives 4.
    return static_cast<unsigned>(at) + 1;
}

}  // namespace

std::optional<std::uint64_t> parse_size_word(std::string_view word) {
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (ec != std::errc() || end == word.data()) return std::nullopt;
    const auto power = unit_power(std::string(end, word.data() + word.size()));
    if (!power) return std::nullopt;
    // "2G" has power 3: 2, 2048, 2097152, 2147483648. The check before each step refuses an
    // overflow.
    for (unsigned i = 0; i < *power; ++i) {
        if (number > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
        number *= 1024;
    }
    return number;
}

}  // namespace qv
