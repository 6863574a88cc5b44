#pragma once
// Captions are keyed by their Chinese text; English comes from one table.

#include <string>
#include <string_view>

#include "core/folder.h"

namespace qv {

// The text of `key` in the current language (the key itself when untranslated).
std::string tr(std::string_view key);
void set_language(Language language);
Language current_language();

// Replaces the first "{}" of `templ` by `arg`; the rest stays as it is.
std::string fill(std::string_view templ, std::string_view arg);

}  // namespace qv
