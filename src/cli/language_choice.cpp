/*
 * Picks the language by a light look through the raw arguments, with the locale as fallback.
 */
#include "cli/language_choice.h"

namespace qv {

std::optional<Language> language_from_word(std::string_view word) {
    if (word == "en") return Language::English;
    if (word == "zh") return Language::Chinese;
    return std::nullopt;
}

Language language_from_locale(std::string_view locale) {
    return locale.starts_with("zh") ? Language::Chinese : Language::English;
}

Language chosen_language(std::span<const std::string> args, std::string_view locale) {
    constexpr std::string_view flag = "--lang";
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Words after "--" are operands, even one spelled --lang.
        if (a == "--") break;
        std::optional<std::string_view> value;
        if (a == flag && i + 1 < args.size()) value = args[i + 1];
        else if (a.starts_with("--lang=")) value = a.substr(flag.size() + 1);
        if (!value) continue;
        if (auto language = language_from_word(*value)) return *language;
        // The first value settles it: `--lang fr --lang zh` falls back to the locale. A last
        // --lang with no value ends there too.
        break;
    }
    return language_from_locale(locale);
}

}  // namespace qv
