#pragma once
// A size as typed on the command line: "4096", "500K", "48M", "2G", "1T",
// with "iB" or "B" after the letter or not; the units are binary (K = 1024).

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

std::optional<std::uint64_t> parse_size_word(std::string_view word);

}  // namespace qv
