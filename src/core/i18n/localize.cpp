// Messages made outside the window's captions, shown in the window's language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/i18n.h"

namespace qv {

namespace {

constexpr std::string_view hole = "{}";

// The parts `text` gives the holes of `templ`, when it is made from it. The
// first split that makes the whole text wins.
bool match(std::string_view text, std::string_view templ, std::vector<std::string>& args) {
    const std::size_t at = templ.find(hole);
    if (at == std::string_view::npos) return text == templ;
    if (!text.starts_with(templ.substr(0, at))) return false;
    text.remove_prefix(at);
    templ.remove_prefix(at + hole.size());
    const std::size_t next = templ.find(hole);
    if (next == std::string_view::npos) {
        // The last hole: the rest of the text up to the template's ending.
        if (text.size() < templ.size() || !text.ends_with(templ)) return false;
        args.emplace_back(text.substr(0, text.size() - templ.size()));
        return true;
    }
    const std::string_view literal = templ.substr(0, next);
    for (std::size_t len = text.find(literal); len != std::string_view::npos; len = text.find(literal, len + 1)) {
        args.emplace_back(text.substr(0, len));
        if (match(text.substr(len), templ, args)) return true;
        args.pop_back();
        if (literal.empty()) break;
    }
    return false;
}

bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::string fill_all(std::string_view templ, const std::vector<std::string>& args) {
    std::string out;
    std::size_t arg = 0;
    while (true) {
        const std::size_t at = templ.find(hole);
        if (at == std::string_view::npos || arg == args.size()) break;
        out += templ.substr(0, at);
        out += args[arg++];
        templ.remove_prefix(at + hole.size());
    }
    out += templ;
    return out;
}

std::optional<std::string> from_table(std::string_view text, Language language) {
    for (const auto& row : text_table()) {
        const std::string_view zh = row.text[0], en = row.text[1];
        const std::string_view from = language == Language::English ? zh : en;
        const std::string_view to = language == Language::English ? en : zh;
        if (from == to) continue;
        std::vector<std::string> args;
        if (!match(text, from, args)) continue;
        // Names and paths of the user's own stay as they are.
        for (auto& a : args)
            if (language != Language::English || !ascii(a)) a = localize(a, language);
        return fill_all(to, args);
    }
    return std::nullopt;
}

// Translates the pieces of `text` between `separator`s, when there are any.
std::optional<std::string> by_pieces(std::string_view text, std::string_view separator, Language language) {
    if (text.find(separator) == std::string_view::npos) return std::nullopt;
    std::string out;
    while (true) {
        const std::size_t at = text.find(separator);
        out += localize(text.substr(0, at), language);
        if (at == std::string_view::npos) return out;
        out += separator;
        text.remove_prefix(at + separator.size());
    }
}

}  // namespace

std::string localize(std::string_view text, Language language) {
    if (text.empty()) return {};
    if (auto whole = from_table(text, language)) return *whole;
    for (std::string_view separator : {"\n", "; ", ": "}) {
        if (auto pieces = by_pieces(text, separator, language)) return *pieces;
    }
    return std::string(text);
}

}  // namespace qv
