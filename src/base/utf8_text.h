#pragma once
// Strict UTF-8: decoding, checks, and the forms the scanner stores or shows (root
// values from the environment, paths written to the scan cache).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The code point starting at `pos`, moving `pos` past it; nothing (and
// `pos` moved by one byte) when the bytes there are not well-formed UTF-8.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos);
bool is_valid_utf8(std::string_view bytes);
// The path as UTF-8, or nothing when it cannot be represented exactly.
std::optional<std::string> path_utf8(const std::filesystem::path& p);
std::filesystem::path path_from_utf8(std::string_view text);
// A path as display text: UTF-8, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& p);
// Bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// "\"...\"" with control characters escaped and each invalid byte as \xNN,
// the way the environment error shows a value.
std::string debug_quoted(std::string_view bytes);

}  // namespace qv
