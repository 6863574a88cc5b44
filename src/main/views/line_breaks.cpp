/*
 * Wraps text to a measured width by cutting it into pieces and filling lines greedily. pieces_of
 * decides where a break may fall, break_lines adds pieces while the line still fits, and
 * split_long cuts a piece too wide for a line of its own. Widths come from the caller's measure
 * function, so nothing here depends on a font.
 */
#include "main/views/line_breaks.h"

#include <vector>

namespace qv {

namespace {

// Decodes the code point at `at` and its length; invalid bytes count as one.
std::pair<char32_t, std::size_t> code_point(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    // The top bits of the lead byte give the length: 0xE4 >> 4 is 0xE, so three bytes. A stray
    // continuation byte matches none of the patterns and counts as 1.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the string also counts as one byte, so callers never step
    // past the end.
    if (at + n > s.size() || n == 1) return {b, 1};
    // Masks off the length bits: for three bytes 0x7F >> 3 leaves 0x0F.
    char32_t c = b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return {c, n};
}

bool wide(char32_t c) { return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF); }

// No line starts with these, and none ends with the openers.
bool closing(char32_t c) {
    return std::u32string_view(U"，。；：、）」』！？,.;:)]}%").find(c) != std::u32string_view::npos;
}
bool opening(char32_t c) { return std::u32string_view(U"（「『([{“").find(c) != std::u32string_view::npos; }

enum class Kind { blank, word, newline };
struct Piece {
    std::string text;
    Kind kind;
};

// Blanks, words (a run without blanks that holds no Chinese character) and
// single Chinese characters, with closing marks kept on the piece before
// them and opening ones on the piece after.
std::vector<Piece> pieces_of(std::string_view s) {
    std::vector<Piece> out;
    bool glue_next = false;
    for (std::size_t at = 0; at < s.size();) {
        const auto [c, n] = code_point(s, at);
        const std::string_view bytes = s.substr(at, n);
        at += n;
        const Kind kind = c == '\n' ? Kind::newline : (c == ' ' || c == '\t') ? Kind::blank : Kind::word;
        const bool joins = !out.empty() && out.back().kind == kind && kind != Kind::newline &&
                           (kind == Kind::blank || (!wide(c) && !out.back().text.empty() &&
                                                    !wide(code_point(out.back().text, out.back().text.size() - 1).first)));
        // A closing mark joins only a word; after a blank or a newline it starts a piece of its
        // own.
        if (!out.empty() && (glue_next || (closing(c) && out.back().kind == Kind::word) || joins)) {
            out.back().text += bytes;
        } else {
            out.push_back({std::string(bytes), kind});
        }
        glue_next = opening(c);
    }
    return out;
}

// A piece wider than a line: broken after path separators where it can,
// else between characters.
std::vector<std::string> split_long(const std::string& word, float width,
                                    const std::function<float(std::string_view)>& measure) {
    std::vector<std::string> parts;
    std::string line;
    std::string segment;
    auto place = [&](const std::string& bit) {
        // The line is closed before the bit that would overflow it. A bit too wide by itself still
        // gets a line, because an empty line accepts anything.
        if (!line.empty() && measure(line + bit) > width) {
            parts.push_back(line);
            line.clear();
        }
        line += bit;
    };
    for (std::size_t at = 0; at < word.size();) {
        const auto [c, n] = code_point(word, at);
        segment.append(word, at, n);
        at += n;
        // A segment ends with its separator: "a/b/c" is placed as "a/", "b/" and "c".
        if (c == '/' || c == '\\' || at == word.size()) {
            if (measure(segment) > width) {
                for (std::size_t i = 0; i < segment.size();) {
                    const std::size_t len = code_point(segment, i).second;
                    place(segment.substr(i, len));
                    i += len;
                }
            } else {
                place(segment);
            }
            segment.clear();
        }
    }
    if (!line.empty()) parts.push_back(line);
    return parts;
}

void trim_end(std::string& s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

}  // namespace

std::string break_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure) {
    std::string out;
    std::string line;
    auto end_line = [&] {
        trim_end(line);
        out += line;
        out += '\n';
        line.clear();
    };
    for (const Piece& piece : pieces_of(text)) {
        if (piece.kind == Kind::newline) {
            end_line();
            continue;
        }
        // Blanks at the start of a line are dropped, so indentation is not kept.
        if (piece.kind == Kind::blank && line.empty()) continue;
        std::string trial = line + piece.text;
        // The fit is judged without trailing blanks, but the line keeps them in case a word
        // follows.
        std::string kept = trial;
        trim_end(kept);
        if (measure(kept) <= width) {
            line = std::move(trial);
            continue;
        }
        // Reached only when the line is already too wide without the blank, as a single character
        // can be.
        if (piece.kind == Kind::blank) {
            end_line();
            continue;
        }
        if (!line.empty()) end_line();
        if (measure(piece.text) <= width) {
            line = piece.text;
            continue;
        }
        auto parts = split_long(piece.text, width, measure);
        // All parts but the last end their line; the last stays open for the pieces that follow.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            line = parts[i];
            end_line();
        }
        line = parts.empty() ? std::string() : parts.back();
    }
    trim_end(line);
    out += line;
    return out;
}

}  // namespace qv
