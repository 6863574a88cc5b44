#pragma once
// The language quorvane-cli speaks: --lang, else the user's locale.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/folder.h"

namespace qv {

// "en" or "zh"; nothing for any other word.
std::optional<Language> language_from_word(std::string_view word);
// Chinese for a "zh…" locale (zh_CN.UTF-8, zh-TW), English for any other.
Language language_from_locale(std::string_view locale);
// The value of the first --lang among `args` (program name first) when it is
// a language, else the locale's: read before parsing, so even a parse
// error is told in it.
Language chosen_language(std::span<const std::string> args, std::string_view locale);

}  // namespace qv
