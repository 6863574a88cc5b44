#pragma once
// Every text is keyed by its Chinese form; one table gives it in each language.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/folder.h"

namespace qv {

// The text of `key` in the current language (the key itself when untranslated).
std::string tr(std::string_view key);
void set_language(Language language);
Language current_language();

// A message made elsewhere (the engine's texts are Chinese, an older status
// may be in the other language) in `language`: a text of the table, or one
// made from a template of the table, is translated with its filled-in parts;
// lines and "; "-joined notes one by one. Anything else stays as it is.
std::string localize(std::string_view text, Language language);

// One text in every language, in the order of `Language`; the Chinese
// column is the key. A new language is one more column here and an entry in
// the window's language menu.
struct TextRow {
    std::array<const char*, language_count> text;
};
// The table itself.
std::span<const TextRow> text_table();
// The text of `key` in `language` (the key itself when it has no row).
std::string text_in(std::string_view key, Language language);

// Replaces the first "{}" of `templ` by `arg`; the rest stays as it is.
std::string fill(std::string_view templ, std::string_view arg);

}  // namespace qv
