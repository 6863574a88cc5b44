#pragma once
// Every text is keyed by its Chinese form; one table gives it in each language.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/folder.h"
#include "base/message.h"

namespace qv {

// The text of `key` in the current language (the key itself when untranslated).
std::string tr(std::string_view key);
// The same with `args` for its "{}"s, each put in once.
std::string tr(std::string_view key, std::vector<Message> args);
void set_language(Language language);
Language current_language();

// One text in every language, in the order of `Language`; the Chinese
// column is the key. A new language is one more column in each table (the
// engine's, the window's, the CLI's) and an entry in the window's language menu.
struct TextRow {
    std::array<const char*, language_count> text;
};
// The engine's table.
std::span<const TextRow> text_table();
// A front end's own table, looked up after the engine's: added once, while
// the program starts (a header of the front end's keys does it before main
// runs), never while other threads look texts up. Returns true.
bool add_text_table(std::span<const TextRow> rows);
// Every table, the engine's first.
std::vector<std::span<const TextRow>> text_tables();
// The text of `key` in `language` (the key itself when it has no row).
std::string text_in(std::string_view key, Language language);

// `m` in `language`.
std::string render(const Message& m, Language language);

}  // namespace qv
