// The Windows junction command: the argument vector `cmd` gets, the refusal
// of paths `cmd` would rewrite, and how its outcome is judged.

#include <gtest/gtest.h>

#include "core/relocate/links/junction_command.h"
#include "base/utf8_text.h"
#include "support/fault_platform.h"

namespace qv::test {
namespace {

TEST(JunctionCommand, PathsCmdWouldRewriteAreRefused) {
    const struct {
        const char* arg;
        bool altered;
    } cases[] = {
        {R"(C:\Users\u\AppData\Local\Foo)", false},
        {R"(C:\Program Files (x86)\A & B)", false},  // quoted: & and () are plain text
        {R"(C:\data\100%)", true},                   // % expands even inside quotes
        {R"(C:\a%PATH%b)", true},
        {R"(C:\x&calc)", true},                      // unquoted: a second command
        {R"(C:\a|b)", true},
        {R"(C:\a>b)", true},
        {R"(C:\a^b)", true},
        {R"(C:\a ^b)", false},
        {R"(D:\My,Data\x)", true},                 // unquoted: , ; = split the argument
        {R"(C:\a;b)", true},
        {R"(C:\a=b)", true},
        {R"(C:\a b,c;d=e)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cmd_would_alter(c.arg), c.altered) << c.arg;
}

// Windows drops a trailing dot or space of a name given as text: the link
// would land on another name, so such a path is refused, link or target.
TEST(JunctionCommand, ANameEndingInADotOrASpaceIsRefused) {
    const struct {
        const char* link;
        const char* target;
        bool refused;
    } cases[] = {
        {"C:/Users/u/AppData/Local/Foo.", "D:/AppData/Local/Foo.", true},
        {"C:/Users/u/AppData/Local/Foo ", "D:/AppData/Local/Foo ", true},
        {"C:/Users/u/AppData/Local/Foo", "D:/My Data./Local/Foo", true},
        {"C:/Users/u/AppData/Local/.Foo", "D:/AppData/Local/.Foo", false},
        {"C:/Users/u/AppData/Local/Foo.bar", "D:/Apps and data/Local/Foo.bar", false},
    };
    for (const auto& c : cases) {
        auto checked = check_junction_paths(path_from_utf8(c.link), path_from_utf8(c.target));
        EXPECT_EQ(!checked, c.refused) << c.link << " -> " << c.target;
        if (!checked) {
            EXPECT_NE(checked.error().message().find("以点或空格结尾"), std::string::npos);
        }
    }
}

TEST(JunctionCommand, RunsCmdWithSeparateArgumentsAndJudgesTheExitCode) {
    FaultPlatform fake;
    ScopedPlatform scoped(fake);
    CommandOutput answer;
    fake.set_run_captured([&](const std::string&, const std::vector<std::string>&) -> Result<CommandOutput> {
        return answer;
    });
    const auto link = path_from_utf8("C:/a b/link");
    const auto target = path_from_utf8("D:/AppData/Local/a");

    answer = {0, "Junction created\r\n", ""};
    ASSERT_TRUE(run_junction_command(link, target));
    ASSERT_EQ(fake.commands().size(), 1u);
    // Windows' own separator: `mklink` would read `/AppData` as a switch.
    const std::vector<std::string> expected = {"cmd", "/D", "/C", "mklink", "/J",
                                               path_text(fs::path(link).make_preferred()),
                                               path_text(fs::path(target).make_preferred())};
    EXPECT_EQ(fake.commands()[0], expected);

    // Standard output never reaches the text; standard error does, untrimmed,
    // with invalid bytes as U+FFFD.
    answer = {1, "ignored", "Cannot create a file when that file already exists.\r\n"};
    auto refused = run_junction_command(link, target);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "mklink 失败: Cannot create a file when that file already exists.\r\n");
#ifndef _WIN32  // Windows reads the bytes in the console's code page
    answer = {1, "", "\xB7\xC3\n"};
    EXPECT_EQ(run_junction_command(link, target).error().message(), "mklink 失败: \xEF\xBF\xBD\xEF\xBF\xBD\n");
#endif
    answer = {5, "", ""};
    EXPECT_EQ(run_junction_command(link, target).error().message(), "mklink 失败: ");

    const auto commands_before = fake.commands().size();
    auto unsafe = run_junction_command(path_from_utf8("C:/x&calc"), target);
    ASSERT_FALSE(unsafe);
    EXPECT_EQ(fake.commands().size(), commands_before);  // cmd never started
}

}  // namespace
}  // namespace qv::test
