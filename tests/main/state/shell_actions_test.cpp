/*
 * Checks how folders and the log are shown and how a target folder is picked, all through outside
 * programs. Where a test sets a reply for run_captured, exit code and output are made up and
 * commands() records what would have run, program first; FolderPickerSearchesThePath runs small
 * scripts instead. The result of each call decides what follows: a failed file manager call leads
 * to a fallback, while for choosers only a missing one lets the next be tried. show_log makes its
 * call on another thread, so its test has to wait before reading the commands.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/app_fixture.h"
#include "main/state/commands.h"
#include "main/desktop/shell_actions.h"
#include "main/state/folder_pick.h"
#include "support/scoped_env.h"

namespace qv::test {
namespace {

using Command = std::vector<std::string>;

class ShellActionsTest : public AppTest {
protected:
    // What the programs started through run_captured answer, by program.
    void answer(std::function<Result<CommandOutput>(const std::string&)> reply) {
        // A reply is chosen by program alone and the arguments are dropped; tests that care about
        // them read commands() afterwards. The reply is copied into the platform, but whatever it
        // captures by reference must outlive the last call.
        platform_.set_run_captured(
            [reply](const std::string& program, const std::vector<std::string>&) { return reply(program); });
    }
    std::vector<std::string> programs_run() const {
        std::vector<std::string> out;
        for (const auto& c : platform_.commands()) out.push_back(c.front());
        return out;
    }
};

// A start that failed, as opposed to a program that ran and exited non-zero: the Result holds an
// error and there is no exit code to look at.
Result<CommandOutput> missing() { return fail("No such file or directory (os error 2)"); }

TEST_F(ShellActionsTest, FileUriEscapesEverythingButPlainPathCharacters) {
    // Escaping goes byte by byte, so one Chinese character of three UTF-8 bytes becomes three
    // escapes. The apostrophe is escaped too, because the URI later stands between single quotes
    // in the argument for gdbus.
    EXPECT_EQ(file_uri("/home/u/a b/日志's.log"), "file:///home/u/a%20b/%E6%97%A5%E5%BF%97%27s.log");
    EXPECT_EQ(file_uri("/x/[a],\"b\\"), "file:///x/%5Ba%5D%2C%22b%5C");
}

TEST_F(ShellActionsTest, RevealFolderOpensItWithOneAbsoluteArgument) {
    const auto cwd = std::filesystem::current_path();
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {"/data/with space/x", "/data/with space/x"},
        {"/data/\xff\xfe raw", "/data/\xff\xfe raw"},  // bytes, not display text
        // xdg-open would read a leading '-' as an option.
        {"-n", (cwd / "-n").native()},
    };
    for (const auto& [folder, argument] : cases) {
        // A new recorder for each case, so commands() holds that case's single call and nothing
        // from the one before.
        RecordingPlatform recorder;
        ScopedPlatform scoped(recorder);
        recorder.set_run_captured([](const std::string&, const std::vector<std::string>&) { return CommandOutput{0, "", ""}; });
        EXPECT_TRUE(open_folder_in_file_manager(folder));
        const auto commands = recorder.commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0], (Command{"xdg-open", argument}));
    }
}

// xdg-open is waited for: one without a handler for folders exits
// non-zero, and that is no file manager.
TEST_F(ShellActionsTest, AnOpenerThatRefusesOpensNothing) {
    for (int code : {1, 3, 4}) {
        SCOPED_TRACE(code);
        // Each program gets the same refusal, gdbus included, so for the log both the service and
        // the fallback to xdg-open fail.
        answer([code](const std::string&) { return CommandOutput{code, "", "xdg-open: no method available"}; });
        EXPECT_FALSE(open_folder_in_file_manager("/data/x"));
        EXPECT_FALSE(show_file_in_file_manager("/tmp/logs/velmora.log"));
    }
}

// "Open Log" in a data folder whose name is not UTF-8: the file manager is
// asked for the log's real bytes, not for the U+FFFD display text.
TEST_F(ShellActionsTest, OpenLogPassesThePathsOwnBytes) {
    const auto data = home_ / "data\xff";
    platform_.set_local_app_data(data);
    // Atomic because the reply sets it on the thread that show_log starts while this one polls it.
    std::atomic<bool> asked{false};
    answer([&asked](const std::string&) {
        asked = true;
        return CommandOutput{0, "()\n", ""};
    });
    show_log(state, ui);
    // 500 rounds of 10 ms give the thread up to five seconds; the loop ends early once the reply
    // has run.
    for (int i = 0; i < 500 && !asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(asked);
    const auto commands = platform_.commands();
    ASSERT_EQ(commands.size(), 1u);
    const auto log = data / "kestrun" / "Velmora" / "cache" / "logs" / "velmora.log";
    // The list of URIs is the last argument but one; an empty argument follows it.
    EXPECT_EQ(commands[0][commands[0].size() - 2], "['" + file_uri(log.native()) + "']");
    // The single byte 0xFF must come out as %FF. Had the path gone through display text, U+FFFD
    // would have given %EF%BF%BD, which names another folder.
    EXPECT_NE(commands[0][commands[0].size() - 2].find("data%FF"), std::string::npos);
    // The call has answered; let its thread return before the fixture goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(ShellActionsTest, LogShownThroughTheFileManagerService) {
    answer([](const std::string&) { return CommandOutput{0, "()\n", ""}; });
    EXPECT_TRUE(show_file_in_file_manager("/tmp/a b/velmora.log"));
    const auto commands = platform_.commands();
    ASSERT_EQ(commands.size(), 1u);
    const Command& call = commands[0];
    EXPECT_EQ(call.front(), "gdbus");
    EXPECT_NE(std::find(call.begin(), call.end(), "org.freedesktop.FileManager1.ShowItems"), call.end());
    // ShowItems takes an array of URIs and a startup id, both written here as text for gdbus: one
    // quoted URI in brackets, then the id, left empty.
    EXPECT_EQ(call[call.size() - 2], "['file:///tmp/a%20b/velmora.log']");
    EXPECT_EQ(call.back(), "");
    // The call goes through run_captured, not spawn: only the exit code tells whether the service
    // answered or the fallback is needed.
    EXPECT_TRUE(platform_.spawned.empty());
}

TEST_F(ShellActionsTest, LogFallsBackToOpeningItsFolder) {
    // Two ways to have no service: gdbus itself is missing, which gives an error, or it runs and
    // exits 1 because nobody offers the name. Both must end in xdg-open on the log's folder, since
    // xdg-open on the file would open the log's text instead of showing where it lies.
    for (bool service_missing : {true, false}) {
        SCOPED_TRACE(service_missing);
        RecordingPlatform recorder;
        ScopedPlatform scoped(recorder);
        recorder.set_run_captured([service_missing](const std::string& program,
                                                    const std::vector<std::string>&) -> Result<CommandOutput> {
            if (program == "xdg-open") return CommandOutput{0, "", ""};
            if (service_missing) return missing();
            return CommandOutput{1, "", "Error: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown"};
        });
        EXPECT_TRUE(show_file_in_file_manager("/tmp/logs/velmora.log"));
        const auto commands = recorder.commands();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[1], (Command{"xdg-open", "/tmp/logs"}));
    }
}

TEST_F(ShellActionsTest, FailedStartsAreReportedAsNotShown) {
    // With run_captured failing each time, the service and the fallback are both out, and the
    // result must be false, not a crash or a claim of success.
    platform_.fail_always(Op::run_captured, ErrorClass::other);
    EXPECT_FALSE(show_file_in_file_manager("/tmp/logs/velmora.log"));
    EXPECT_FALSE(open_folder_in_file_manager("/tmp/logs"));
}

TEST_F(ShellActionsTest, FolderPickerChoices) {
    using enum PickOutcome;
    struct Case {
        const char* name;
        std::function<Result<CommandOutput>(const std::string&)> reply;
        FolderPick expected;
        std::vector<std::string> tried;
    };
    // Exit 0 is a choice and exit 1 a cancel, and both end the search: whoever closes zenity must
    // not be met by a second dialog. A failed start, or 127, the shell's code for a command it
    // cannot find, moves on to kdialog. Other codes, and an answer that is not an absolute path,
    // count as failed, and kdialog is not tried.
    const Case cases[] = {
        {"zenity answers", [](const std::string&) { return CommandOutput{0, "/mnt/big disk\n", ""}; },
         {chosen, "/mnt/big disk", ""}, {"zenity"}},
        {"zenity cancelled", [](const std::string&) { return CommandOutput{1, "", ""}; }, {cancelled, "", ""},
         {"zenity"}},
        {"kdialog when zenity is missing",
         [](const std::string& p) -> Result<CommandOutput> {
             if (p == "zenity") return missing();
             return CommandOutput{0, "/srv/data\n", ""};
         },
         {chosen, "/srv/data", ""}, {"zenity", "kdialog"}},
        {"kdialog when the shell cannot run zenity",
         [](const std::string& p) { return CommandOutput{p == "zenity" ? 127 : 1, "", ""}; }, {cancelled, "", ""},
         {"zenity", "kdialog"}},
        {"no chooser", [](const std::string&) { return missing(); }, {no_chooser, "", ""}, {"zenity", "kdialog"}},
        {"the chooser breaks", [](const std::string&) { return CommandOutput{5, "", "cannot open display\n"}; },
         {failed, "", "zenity (cannot open display)"}, {"zenity"}},
        {"the chooser breaks silently", [](const std::string&) { return CommandOutput{255, "", ""}; },
         {failed, "", "zenity (255)"}, {"zenity"}},
        {"not a folder path", [](const std::string&) { return CommandOutput{0, "relative\n", ""}; },
         {failed, "", "zenity (relative)"}, {"zenity"}},
        // Only the chooser's own line feed is taken off: the rest is the name.
        {"a name ending in a line feed", [](const std::string&) { return CommandOutput{0, "/mnt/n\n\n", ""}; },
         {chosen, "/mnt/n\n", ""}, {"zenity"}},
        {"a name ending in a carriage return", [](const std::string&) { return CommandOutput{0, "/mnt/r\r\n", ""}; },
         {chosen, "/mnt/r\r", ""}, {"zenity"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform recorder;
        ScopedPlatform scoped(recorder);
        recorder.set_run_captured([&](const std::string& p, const std::vector<std::string>&) { return c.reply(p); });
        const FolderPick pick = pick_target_root();
        EXPECT_EQ(pick.outcome, c.expected.outcome);
        EXPECT_EQ(pick.folder, c.expected.folder);
        // The cause names the program and the best detail at hand: its error text without the line
        // feed, the exit code if it said nothing, or the answer that was no full path. Exit 5 with
        // "cannot open display" gives "zenity (cannot open display)".
        EXPECT_EQ(pick.cause, c.expected.cause);
        std::vector<std::string> tried;
        for (const auto& command : recorder.commands()) tried.push_back(command.front());
        EXPECT_EQ(tried, c.tried);
    }
}

// The real search of the PATH: choosers are scripts in a private folder,
// and the PATH holds nothing else.
TEST_F(ShellActionsTest, FolderPickerSearchesThePath) {
    using enum PickOutcome;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> programs;  // name, script body
        PickOutcome outcome;
        std::string detail;  // the folder or the cause
    };
    // In the cancelled case kdialog is present and would answer /srv/never, so an empty folder
    // shows that the search stopped at zenity. The line feed that echo adds is taken off the
    // chosen path.
    const Case cases[] = {
        {"neither program", {}, no_chooser, ""},
        {"kdialog only", {{"kdialog", "echo /srv/picked"}}, chosen, "/srv/picked"},
        {"zenity cancelled", {{"zenity", "exit 1"}, {"kdialog", "echo /srv/never"}}, cancelled, ""},
        {"zenity broken", {{"zenity", "echo 'no display' >&2; exit 5"}}, failed, "zenity (no display)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin;
        for (const auto& [program, body] : c.programs) {
            const auto script = bin.path() / program;
            // The interpreter is given by its full path, and echo and exit are built into the
            // shell, so the scripts run although the PATH holds nothing but their own folder.
            write_file(script, "#!/bin/sh\n" + body + "\n");
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
        ScopedEnv path("PATH", bin.path().native());
        const FolderPick pick = pick_target_root();
        EXPECT_EQ(pick.outcome, c.outcome);
        // One column serves both: a failed pick is compared by its cause, the others by their
        // folder, which is empty for a cancel and for no chooser.
        EXPECT_EQ(c.outcome == failed ? pick.cause : pick.folder.native(), c.detail);
    }
}

TEST_F(ShellActionsTest, OpenLogStartsNothingWithoutALogLocation) {
    // The location is an error, not an empty path, so there is no log to point at and neither way
    // of starting a program may be used.
    platform_.set_local_app_data(fail("environment variable not found"));
    show_log(state, ui);
    EXPECT_TRUE(platform_.commands().empty());
    EXPECT_TRUE(platform_.spawned.empty());
}

}  // namespace
}  // namespace qv::test
