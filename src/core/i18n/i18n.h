#pragma once
// Captions are keyed by their Chinese text; English comes from one table.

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

// The table itself: Chinese key and English text of every entry.
std::span<const std::pair<const char*, const char*>> text_table();

// Replaces the first "{}" of `templ` by `arg`; the rest stays as it is.
std::string fill(std::string_view templ, std::string_view arg);

}  // namespace qv
