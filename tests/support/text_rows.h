#pragma once
// The checks every text table passes, whichever front end's it is: every
// language present, the same holes, and arguments rendered as they are.

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/message.h"
#include "core/i18n/i18n.h"

namespace qv {

// Chinese characters and the full-width marks that go with them.
inline bool holds_chinese(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0xE3 || (b >= 0xE4 && b <= 0xE9)) return true;           // U+3000..U+9FFF
        if (b == 0xEF && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xBC &&
            static_cast<unsigned char>(s[i + 1]) <= 0xBD)
            return true;  // U+FF00..U+FF7F: full-width punctuation
    }
    return false;
}

inline std::size_t holes(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t at = s.find("{}"); at != std::string_view::npos; at = s.find("{}", at + 2)) ++n;
    return n;
}

inline void expect_every_row_has_every_language_and_the_same_holes(std::span<const TextRow> table) {
    std::set<std::string_view> keys;
    for (const TextRow& row : table) {
        const std::string_view zh = row.text[0];
        SCOPED_TRACE(std::string(zh));
        EXPECT_TRUE(keys.insert(zh).second) << "one row per key";
        for (std::size_t l = 0; l < language_count; ++l) {
            ASSERT_NE(row.text[l], nullptr);
            EXPECT_FALSE(std::string_view(row.text[l]).empty()) << "column " << l;
            EXPECT_EQ(holes(row.text[l]), holes(zh)) << "column " << l;
        }
        EXPECT_FALSE(holds_chinese(row.text[static_cast<std::size_t>(Language::English)])) << row.text[1];
    }
}

// Names as a user may give them: holes, percent signs, line breaks.
inline void expect_every_row_renders_its_arguments_as_they_are(std::span<const TextRow> table) {
    const std::vector<std::string> names = {"App{}", "100%{}%s", "two\nlines{}"};
    for (const TextRow& row : table) {
        const std::string_view key = row.text[0];
        SCOPED_TRACE(std::string(key));
        std::vector<Message> args;
        for (std::size_t i = 0; i < holes(key); ++i) args.emplace_back(names[i % names.size()]);
        for (Language l : {Language::Chinese, Language::English}) {
            const std::string shown = render(say(key, args), l);
            // The text around the arguments is the row's, and each argument is there whole.
            std::string expected = row.text[static_cast<std::size_t>(l)];
            std::size_t at = 0;
            for (const auto& a : args) {
                at = expected.find("{}", at);
                expected.replace(at, 2, a.text);
                at += a.text.size();
            }
            EXPECT_EQ(shown, expected);
            if (l == Language::English) {
                EXPECT_FALSE(holds_chinese(shown)) << shown;
            }
        }
    }
}

}  // namespace qv
