// What the window says, in the user's language, and when nothing opens.

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/relocate/journal/recovery.h"
#include "core/relocate/checks/target_roots.h"
#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "views_fixture.h"

namespace qv::test {
namespace {

class MessagesTest : public ViewsTest {
protected:
    static bool has_chinese(const std::string& s) {
        // Every CJK ideograph and full-width mark is three UTF-8 bytes from 0xE3 up.
        for (unsigned char c : s)
            if (c >= 0xE3) return true;
        return false;
    }
    static std::size_t count(const std::string& s, const std::string& part) {
        std::size_t n = 0;
        for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
        return n;
    }
};

// The engine's failure to make the target root on a read-only disk, as an
// English user meets it: in English, the system's error once, and this
// system's own default target suggested.
TEST_F(MessagesTest, AnEngineFailureIsShownInEnglishWithTheSystemsErrorOnce) {
    TempDir disk;
    const auto root = disk / "AppData";
    platform_.fail_path(Op::make_folder_tree, root / "Local",
                        Error::os(30, ErrorClass::other, "Read-only file system"));
    const std::vector<RootKind> kinds{RootKind::Local};
    const auto prepared = prepare_target_roots(root, kinds);
    ASSERT_FALSE(prepared);
    state.items = {folder("Foo", 10)};
    tick({0});
    english();
    start_move(state, ui);
    const Message failed = say("{} 失败: {}", {"Foo", prepared.error().text()});
    apply_event(state, MoveError{chinese_text(failed), state.move_work[0].index, false, std::nullopt, failed});
    frame();

    const std::string row = at("failed0").caption;
    EXPECT_FALSE(has_chinese(row)) << row;
    EXPECT_EQ(row.rfind("Foo failed: Cannot create the target root: ", 0), 0u) << row;
    EXPECT_EQ(count(row, "(os error 30)"), 1u) << row;
    EXPECT_NE(row.find(path_text(default_target_root())), std::string::npos) << row;
#ifndef _WIN32
    EXPECT_EQ(row.find("D:\\"), std::string::npos) << "no Windows drive on Linux";
#endif
    EXPECT_FALSE(has_chinese(state.status)) << state.status;
    EXPECT_EQ(state.status.rfind("Error: Foo failed: ", 0), 0u) << state.status;
}

// What start-up recovery reported stays through a change of language, in
// the language chosen; the ready text follows as before.
TEST_F(MessagesTest, TheRecoveryReportSurvivesALanguageChange) {
    const std::string report = "已完成中断的迁移: /home/u/.config/a; 已撤回中断的迁移: /home/u/.config/b";
    show_status(state, recovery_status_message({{RecoveryOutcome::finished, false, "/home/u/.config/a"},
                                                {RecoveryOutcome::rolled_back, false, "/home/u/.config/b"}}));
    ASSERT_EQ(state.status, report);
    frame();
    click("language");
    click("language_en");
    frame();
    EXPECT_EQ(at("status").caption,
              "Finished an interrupted move: /home/u/.config/a; Rolled back an interrupted move: /home/u/.config/b");
    click("language");
    click("language_zh");
    frame();
    EXPECT_EQ(at("status").caption, report);

    show_status(state, say("准备就绪"));
    english();
    choose_language(state, Language::Chinese);
    choose_language(state, Language::English);
    EXPECT_EQ(state.status, "Ready");
}

// Without a file manager a click on a folder or on Open Log would do nothing
// visible: the status line names the path at once and says so once the
// opener has failed, with the log's path. An opener that exists but has no
// handler (xdg-open exits non-zero) is no file manager either.
TEST_F(MessagesTest, WithoutAFileManagerTheStatusLineSaysSo) {
    struct Case {
        const char* name;
        std::function<Result<CommandOutput>(const std::string&)> opener;  // the answer of the desktop's opener
    };
    const Case cases[] = {
        {"no opener", [](const std::string&) -> Result<CommandOutput> {
             return fail("No such file or directory (os error 2)");
         }},
#ifndef _WIN32
        {"an opener without a handler", [](const std::string& program) -> Result<CommandOutput> {
             // The file manager service is missing too.
             if (program == "gdbus") return CommandOutput{1, "", "ServiceUnknown"};
             return CommandOutput{3, "", "xdg-open: no method available for opening '/data/folder0'"};
         }},
#endif
    };
    fill_list(1);
    frame();
    const auto log = log_file_path();
    ASSERT_TRUE(log);
    const auto wait_for_status = [&](const std::string& expected) {
        for (int i = 0; i < 500 && state.status != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
        EXPECT_EQ(state.status, expected);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform_.refuse_spawn = std::string_view(c.name) == "no opener";
        platform_.set_run_captured(
            [opener = c.opener](const std::string& program, const std::vector<std::string>&) { return opener(program); });
        state.status.clear();
        click("name0");
        // Named at once (the opener may already have failed).
        EXPECT_NE(state.status.find(": /data/folder0"), std::string::npos) << state.status;
        wait_for_status("没有可用的文件管理器，无法打开: /data/folder0");

        click("open_log");
        wait_for_status("没有可用的文件管理器，日志在: " + path_text(*log));
    }
}

#ifndef _WIN32
// A file manager may take the folder and show nothing: the status line
// names what was asked for, the log by its path.
TEST_F(MessagesTest, OpeningNamesThePathInTheStatusLine) {
    std::atomic<bool> answer{false};
    platform_.set_run_captured([&answer](const std::string&, const std::vector<std::string>&) -> Result<CommandOutput> {
        // Answers only once the window has drawn the first status.
        for (int i = 0; i < 500 && !answer; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return CommandOutput{0, "", ""};
    });
    fill_list(1);
    frame();
    english();
    click("name0");
    EXPECT_EQ(at("status").caption, "Opening: /data/folder0");
    const auto log = log_file_path();
    ASSERT_TRUE(log);
    click("open_log");
    EXPECT_EQ(at("status").caption, "Opening the log's folder; the log is at: " + path_text(*log));
    answer = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frame();
    EXPECT_EQ(at("status").caption, "Opening the log's folder; the log is at: " + path_text(*log))
        << "a file manager that took it changes nothing";
}
#endif

}  // namespace
}  // namespace qv::test
