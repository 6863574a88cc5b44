// The text lookup with the engine's table and the window's, as the window sees them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/error.h"
#include "core/i18n/i18n.h"
#include "main/state/window_texts.h"
#include "support/text_rows.h"
#include "base/message.h"

namespace qv {

// The chosen language is shared by the whole process, so each test here puts Chinese back when it
// ends, even after a failed assertion. Without this, a test that switched to English would make
// later tests that expect Chinese texts depend on the order they run in.
class I18n : public ::testing::Test {
protected:
    void TearDown() override { set_language(Language::Chinese); }
};

// No arguments are passed, so the holes and their formats must come back untouched: "{:.1}%" in a
// key is still "{:.1}%" in its translation.
TEST_F(I18n, EnglishTable) {
    set_language(Language::English);
    const std::pair<const char*, const char*> cases[] = {
        {"Quorvane", "Quorvane"},
        {"扫描大文件夹", "Scan Large Folders"},
        {"正在初始化扫描...", "Initializing scan..."},
        {"执行迁移", "Move Folders"},
        {"请先勾选需要迁移的文件夹", "Please select folders to move first"},
        {"目标根目录:", "Target Root:"},
        {"选择...", "Browse..."},
        {"自动结束占用进程 (慎用)", "Auto-kill locking processes (Use with caution)"},
        {"打开日志", "Open Log"},
        {"使用步骤：1 扫描大文件夹 → 2 勾选目录 → 3 执行迁移", "Steps: 1 Scan → 2 Select → 3 Move"},
        {"并发传输", "Parallel copy"},
        {"建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。", "Recommended for SSD. HDD may become slower or stutter."},
        {"正在全盘扫描，请耐心等待...", "Full scanning, please wait..."},
        {"准备就绪", "Ready"},
        {"正在扫描: {} ({}/{})", "Scanning: {} ({}/{})"},
        {"扫描完成，共找到 {} 个大文件夹", "Scan complete, found {} large folders"},
        {"扫描出错: {}", "Scan error: {}"},
        {"准备迁移... 总大小: {}", "Preparing to move... Total size: {}"},
        {"正在迁移... {:.1}% - {}/s - 剩余约 {} ", "Moving... {:.1}% - {}/s - ETA {} "},
        {"所有迁移任务完成", "All tasks completed"},
        {"错误: {}", "Error: {}"},
        {"速度: {}/s", "Speed: {}/s"},
        {"剩余时间: {}s", "Time left: {}s"},
        {"剩余时间: {}", "Time left: {}"},
        {"暂停", "Pause"},
        {"继续", "Resume"},
        {"已暂停", "Paused"},
        // Whole texts only: no trimming, unknown keys fall back to themselves.
        {"准备就绪 ", "准备就绪 "},
        {"正在迁移... {:.1}% - {}/s - 剩余约 {}", "正在迁移... {:.1}% - {}/s - 剩余约 {}"},
        {"未知", "未知"},
    };
    // The key is printed on failure, because the expected and actual texts alone do not say which
    // row was looked up.
    for (const auto& [zh, en] : cases) EXPECT_EQ(tr(zh), en) << zh;
}

TEST_F(I18n, ChineseReturnsEveryKeyUnchangedAndSwitchingBackRestoresIt) {
    EXPECT_EQ(tr("准备就绪"), "准备就绪");
    EXPECT_EQ(tr("anything"), "anything");
    set_language(Language::English);
    // Choosing the language already in force must change nothing; the lookup below still finds the
    // English text.
    set_language(Language::English);
    EXPECT_EQ(tr("暂停"), "Pause");
    set_language(Language::Chinese);
    EXPECT_EQ(tr("暂停"), "暂停");
    EXPECT_EQ(current_language(), Language::Chinese);
}

// One thread keeps switching the language while three others look texts up, so the lookup and the
// switch must tolerate each other without a lock on the caller's side.
TEST_F(I18n, ConcurrentUseSeesOneConsistentTable) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // Even rounds choose Chinese and odd ones English, so the last round, 1999, leaves
                // English behind for TearDown to undo.
                if (t == 0) set_language(i % 2 ? Language::English : Language::Chinese);
                auto s = tr("继续");
                // The language may change between the lookup and this line, so both texts are
                // right; a mixed or empty one is not. A failed assertion here leaves only this
                // thread's function, and the join below still runs.
                ASSERT_TRUE(s == "继续" || s == "Resume") << s;
            }
        });
    for (auto& th : threads) th.join();
}

TEST(WindowTextTable, EveryRowHasEveryLanguageAndTheSameHoles) {
    expect_every_row_has_every_language_and_the_same_holes(window_text_table());
}

TEST(WindowTextTable, EveryRowRendersItsArgumentsAsTheyAreInBothLanguages) {
    expect_every_row_renders_its_arguments_as_they_are(window_text_table());
}

TEST(Tr, FillsEachHoleOnceInTheCurrentLanguage) {
    EXPECT_EQ(tr("错误: {}", {"boom"}), "错误: boom");
    EXPECT_EQ(tr("{} 自 {}前", {"x"}), "x 自 {}前") << "a hole without an argument stays";
    // A text without holes drops the argument instead of appending it.
    EXPECT_EQ(tr("暂停", {"x"}), "暂停");
    EXPECT_EQ(tr("错误: {}", {"{}"}), "错误: {}") << "an argument's own braces are not a hole";
    set_language(Language::English);
    EXPECT_EQ(tr("错误: {}", {"boom"}), "Error: boom");
    // This suite has no fixture to restore the language, so the test does it by hand.
    set_language(Language::Chinese);
}

// Messages made elsewhere (the engine's, a status) in either language:
// nested rows each in that language, the system's words, names and plain
// texts as they are.
TEST(Render, MessagesInEitherLanguage) {
    // One message is rendered twice, so it must keep its key and arguments apart until a language
    // is named, rather than hold a finished text.
    struct Case {
        Message message;
        const char* chinese;
        const char* english;
    };
    const Error denied = Error::os(13, ErrorClass::access_denied, "Permission denied");
    const Case cases[] = {
        {say("{} 失败: {}", {"Foo", say("源路径不存在: {}", {"/a"})}), "Foo 失败: 源路径不存在: /a",
         "Foo failed: The folder does not exist: /a"},
        {say("{} 失败: {}", {"Foo", say("{}: {}", {say("文件复制失败"), denied.text()})}),
         "Foo 失败: 文件复制失败: Permission denied (os error 13)",
         "Foo failed: Copying the files failed: Permission denied (os error 13)"},
        {say("{}; {}", {say("已完成中断的迁移: {}", {"/a"}), say("已撤回中断的迁移: {}", {"/b"})}),
         "已完成中断的迁移: /a; 已撤回中断的迁移: /b",
         "Finished an interrupted move: /a; Rolled back an interrupted move: /b"},
        {say("错误: {}", {say("{} 失败: {}", {"微信", say("迁移已取消")})}), "错误: 微信 失败: 迁移已取消",
         "Error: 微信 failed: The move was cancelled"},
        {say("错误: {}", {say("{} 失败: {}", {"Foo", say("无法列出")})}), "错误: Foo 失败: 无法列出",
         "Error: Foo failed: Cannot list"},
        {say("准备就绪"), "准备就绪", "Ready"},
        {Message("something else: entirely"), "something else: entirely", "something else: entirely"},
        {Message(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(c.message, Language::Chinese), c.chinese);
        // The language is passed in and the current one stays Chinese throughout, so an English
        // result shows that nested messages follow the parameter too.
        EXPECT_EQ(render(c.message, Language::English), c.english);
    }
}

}  // namespace qv
