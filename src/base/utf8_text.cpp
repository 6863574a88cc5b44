/*
 * Checks, decodes and converts UTF-8 with one strict decoder, decode_utf8, beneath the validity
 * check, the quoted form and the lossy form. Each of these walks the bytes with a position that
 * the decoder alone moves: by the whole sequence on success, by one byte on failure, so a walk
 * ends on any input. Paths go through templates that pick a branch by the path's character type;
 * path_utf8 refuses what it cannot represent, while path_text puts U+FFFD in its place.
 */
#include "base/utf8_text.h"

#include <type_traits>

#include <fmt/format.h>

namespace qv {

namespace {

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Allowed range of the second byte for a lead byte, and the sequence length.
struct LeadRule {
    int length;
    unsigned char low;
    unsigned char high;
};

// Bytes 80 to BF cannot lead, C0 and C1 could only start overlong forms, and F5 and up would pass
// U+10FFFF, so these give nothing. The narrowed ranges refuse the rest by the second byte: E0 9F
// BF would spell U+07FF, which fits in two bytes. ED has to be tested before the E1 to EF range
// that contains it.
std::optional<LeadRule> lead_rule(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return LeadRule{2, 0x80, 0xBF};
    if (b == 0xE0) return LeadRule{3, 0xA0, 0xBF};  // no overlong forms
    if (b == 0xED) return LeadRule{3, 0x80, 0x9F};  // no surrogates
    if (b >= 0xE1 && b <= 0xEF) return LeadRule{3, 0x80, 0xBF};
    if (b == 0xF0) return LeadRule{4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return LeadRule{4, 0x80, 0xBF};
    if (b == 0xF4) return LeadRule{4, 0x80, 0x8F};  // nothing above U+10FFFF
    return std::nullopt;
}

}  // namespace

// `pos` must be below bytes.size(): the lead byte is read unchecked.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const auto rule = lead_rule(lead);
    // Tested before any later byte is read, so a sequence cut off by the end of the text fails
    // here.
    if (!rule || pos + rule->length > bytes.size()) {
        ++pos;
        return std::nullopt;
    }
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    if (second < rule->low || second > rule->high) {
        ++pos;
        return std::nullopt;
    }
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E4 BD
    // A0 gives 4, then 0x13D, then U+4F60.
    char32_t cp = lead & (0x7F >> rule->length);
    for (int i = 1; i < rule->length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        if (!continuation(b)) {
            // Only the lead is given up, even after good continuation bytes. In E4 BD 41 the E4
            // fails, BD then fails as a lead, and 41 is still read as 'A'.
            ++pos;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += rule->length;
    return cp;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (!decode_utf8(bytes, pos)) return false;
    }
    return true;
}

namespace {

// Narrow paths (Linux) are bytes that must already be UTF-8; wide ones
// (Windows, UTF-16) convert, and an unpaired surrogate makes that throw.
template <class Path>
std::optional<std::string> native_utf8(const Path& p) {
    if constexpr (std::is_same_v<typename Path::value_type, char>) {
        if (!is_valid_utf8(p.native())) return std::nullopt;
        return p.native();
    } else {
        try {
            const auto u8 = p.u8string();
            return std::string(u8.begin(), u8.end());
        } catch (...) {
            return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::string> path_utf8(const std::filesystem::path& p) { return native_utf8(p); }

std::filesystem::path path_from_utf8(std::string_view text) {
    // char8_t makes the library read the bytes as UTF-8; plain char would mean the system's own
    // narrow encoding on Windows.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string debug_quoted(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const auto cp = decode_utf8(bytes, pos);
        if (!cp) {
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[start]));
            continue;
        }
        switch (*cp) {
            case U'\0': out += "\\0"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            default:
                if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(*cp));
                } else {
                    out.append(bytes.substr(start, pos - start));
                }
        }
    }
    out += '"';
    return out;
}


std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        if (decode_utf8(bytes, pos)) out.append(bytes.substr(start, pos - start));
        else out += "\xEF\xBF\xBD";
    }
    return out;
}

namespace {

// Does not check `cp`: the caller must have replaced surrogates already. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 (Windows paths) with each unpaired surrogate as U+FFFD.
template <class Units>
std::string utf16_lossy(const Units& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = static_cast<char32_t>(units[i]);
        if (high_surrogate(c) && i + 1 < units.size() && low_surrogate(static_cast<char32_t>(units[i + 1]))) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra ++i then steps over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            ++i;
        } else if (high_surrogate(c) || low_surrogate(c)) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

// Linux paths are bytes, Windows paths UTF-16.
template <class Path>
std::string native_text(const Path& p) {
    if constexpr (std::is_same_v<typename Path::value_type, char>) return lossy_utf8(p.native());
    else return utf16_lossy(p.native());
}

}  // namespace

std::string path_text(const std::filesystem::path& p) { return native_text(p); }

}  // namespace qv
