// Every text of the table in every language, and messages made of them:
// an argument is put in once, whatever it holds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/i18n/i18n.h"
#include "base/message.h"

namespace qv {
namespace {

// Chinese characters and the full-width marks that go with them.
bool holds_chinese(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0xE3 || (b >= 0xE4 && b <= 0xE9)) return true;           // U+3000..U+9FFF
        if (b == 0xEF && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xBC &&
            static_cast<unsigned char>(s[i + 1]) <= 0xBD)
            return true;  // U+FF00..U+FF7F: full-width punctuation
    }
    return false;
}

std::size_t holes(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t at = s.find("{}"); at != std::string_view::npos; at = s.find("{}", at + 2)) ++n;
    return n;
}

TEST(TextTable, EveryRowHasEveryLanguageAndTheSameHoles) {
    std::set<std::string_view> keys;
    for (const TextRow& row : text_table()) {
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
TEST(TextTable, EveryRowRendersItsArgumentsAsTheyAreInBothLanguages) {
    const std::vector<std::string> names = {"App{}", "100%{}%s", "two\nlines{}"};
    for (const TextRow& row : text_table()) {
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

TEST(Message, NestedMessagesRenderEachPartInTheReadersLanguage) {
    const Message cause = say("文件复制失败");
    const Message m = say("{}: {}", {say("迁回文件夹失败"), say("{}: {}", {cause, Message("No space left on device (os error 28)")})});
    EXPECT_EQ(render(m, Language::Chinese), "迁回文件夹失败: 文件复制失败: No space left on device (os error 28)");
    EXPECT_FALSE(holds_chinese(render(m, Language::English))) << render(m, Language::English);
    // A name holding "{}" is not a hole of the text around it.
    const Message repaired =
        say("已修复: {} 重新链接到 {}；占据其位置的文件夹已移到 {}", {"/l/App{}", "/t/App{}", "/l/App{}.velmora_new_1"});
    EXPECT_EQ(render(repaired, Language::English),
              "Repaired: /l/App{} links to /t/App{} again; the folder that had taken its place was set aside as "
              "/l/App{}.velmora_new_1");
}

TEST(Message, AnErrorKeepsItsChineseMessageAndItsValue) {
    const Error e = Error("x").wrap(say("修复失败: {}: {}", {"/l/App{}", "boom"}));
    EXPECT_EQ(e.message(), "修复失败: /l/App{}: boom");
    EXPECT_EQ(render(e.text(), Language::English), "Repair failed: /l/App{}: boom");
    // The system's words stay as the system gave them.
    EXPECT_EQ(render(Error::os(2, ErrorClass::other, "没有那个文件或目录").text(), Language::English),
              "没有那个文件或目录 (os error 2)");
}

}  // namespace
}  // namespace qv
