/*
 * Turns native paths and raw bytes into UTF-8 for display, with U+FFFD in place of what cannot be
 * decoded. path_text picks the byte or the UTF-16 route at compile time. The result cannot be
 * turned back: different broken names can give the same text, so it must not serve to open a path.
 */
#include "core/folder.h"

#include "core/utf8_text.h"

#include <type_traits>

namespace qv {

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        // The loop ends only if decode_utf8 moves pos on failure too; each failed call adds one
        // U+FFFD.
        if (decode_utf8(bytes, pos)) out.append(bytes.substr(start, pos - start));
        else out += "\xEF\xBF\xBD";
    }
    return out;
}

namespace {

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC gives E2 82 AC.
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
            // For D83D DE00, 0x3D << 10 is 0xF400; with 0x200 and 0x10000 that makes U+1F600.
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
    // In a template the branch for the other path type is discarded and need not compile.
    if constexpr (std::is_same_v<typename Path::value_type, char>) return lossy_utf8(p.native());
    else return utf16_lossy(p.native());
}

}  // namespace

std::string path_text(const std::filesystem::path& p) { return native_text(p); }

}  // namespace qv
