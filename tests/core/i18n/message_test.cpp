// Every text of the table in every language, and messages made of them:
// an argument is put in once, whatever it holds.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "support/text_rows.h"

namespace qv {
namespace {

TEST(TextTable, EveryRowHasEveryLanguageAndTheSameHoles) {
    expect_every_row_has_every_language_and_the_same_holes(text_table());
}

TEST(TextTable, EveryRowRendersItsArgumentsAsTheyAreInBothLanguages) {
    expect_every_row_renders_its_arguments_as_they_are(text_table());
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
