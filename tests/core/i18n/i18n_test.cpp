/*
 * Checks the translation of interface texts between Chinese and English. The Chinese text is
 * itself the key, and tr looks it up in the language last chosen with set_language, which is
 * shared by the whole process. fill puts a value into a template, and localize translates finished
 * messages into a language given by the caller.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/i18n/i18n.h"

namespace qv {

class I18n : public ::testing::Test {
protected:
    // The chosen language outlives a test, so it is set back here; otherwise a later test that
    // expects Chinese would depend on the order of the run.
    void TearDown() override { set_language(Language::Chinese); }
};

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
    // Templates are looked up with their holes still in them, so the placeholders must match to
    // the last character, trailing space included.
    for (const auto& [zh, en] : cases) EXPECT_EQ(tr(zh), en) << zh;
}

TEST_F(I18n, ChineseReturnsEveryKeyUnchangedAndSwitchingBackRestoresIt) {
    EXPECT_EQ(tr("准备就绪"), "准备就绪");
    EXPECT_EQ(tr("anything"), "anything");
    set_language(Language::English);
    // Choosing the same language twice must change nothing.
    set_language(Language::English);
    EXPECT_EQ(tr("暂停"), "Pause");
    set_language(Language::Chinese);
    EXPECT_EQ(tr("暂停"), "暂停");
    EXPECT_EQ(current_language(), Language::Chinese);
}

TEST_F(I18n, ConcurrentUseSeesOneConsistentTable) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // Only the first thread switches, while all four look up the same key. A reader
                // may get either language but never a mixture or an empty text. The last round,
                // 1999, is odd and leaves English behind for TearDown to undo.
                if (t == 0) set_language(i % 2 ? Language::English : Language::Chinese);
                auto s = tr("继续");
                ASSERT_TRUE(s == "继续" || s == "Resume") << s;
            }
        });
    for (auto& th : threads) th.join();
}

TEST(Fill, ReplacesOnlyTheFirstPlaceholder) {
    EXPECT_EQ(fill("错误: {}", "boom"), "错误: boom");
    // The second hole stays open, so a template with several values needs one call for each.
    EXPECT_EQ(fill("{} and {}", "x"), "x and {}");
    EXPECT_EQ(fill("none", "x"), "none");
}

// Messages made elsewhere (the engine's, an older status) in either
// language: templates of the table with their parts translated in turn,
// notes and lines one by one; names and anything unknown stay.
TEST(Localize, MessagesInEitherLanguage) {
    struct Case {
        const char* text;
        Language to;
        const char* expected;
    };
    // Fixed parts are translated while names, paths and system messages pass through. 微信 stays
    // Chinese in the English result because it fills a name's place.
    const Case cases[] = {
        {"Foo 失败: 源路径不存在: /a", Language::English, "Foo failed: The folder does not exist: /a"},
        {"Foo 失败: 文件复制失败: Permission denied (os error 13)", Language::English,
         "Foo failed: Copying the files failed: Permission denied (os error 13)"},
        {"已完成中断的迁移: /a; 已撤回中断的迁移: /b", Language::English,
         "Finished an interrupted move: /a; Rolled back an interrupted move: /b"},
        {"错误: 微信 失败: 迁移已取消", Language::English, "Error: 微信 failed: The move was cancelled"},
        {"Error: Foo failed: Cannot list", Language::Chinese, "错误: Foo 失败: 无法列出"},
        {"Ready", Language::Chinese, "准备就绪"},
        {"准备就绪", Language::Chinese, "准备就绪"},
        {"something else: entirely", Language::English, "something else: entirely"},
        {"", Language::English, ""},
    };
    // The language is an argument here, so no fixture is needed to reset it.
    for (const auto& c : cases) EXPECT_EQ(localize(c.text, c.to), c.expected) << c.text;
}

}  // namespace qv
