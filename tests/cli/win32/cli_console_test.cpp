// quorvane-cli.exe writing to a real console: Chinese text reads back as
// written from the console's screen, whatever code page the console had;
// and its move, list and move back as a user runs them there.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/wine.h"
#include "support/dir_link.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

fs::path cli_program() { return test::built_program(L"quorvane-cli.exe"); }

// All the console's screen shows, row after row.
std::wstring screen_text() {
    // AllocConsole gives the process new standard handles, so the handle is asked for on each call
    // and not kept from an earlier console.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(out, &info)) return {};
    // The size is that of the whole buffer, not just the visible window. Rows are joined without
    // line breaks, so a long path that wraps is still found in one piece: with 80 columns, row 2,
    // column 5 is at index 165.
    std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(out, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
    return text;
}

// The program runs in this process's own new console, in its standard
// handles; it is given the roots to scan by the environment.
DWORD run_in_console(const fs::path& program, const std::wstring& arguments) {
    // The program is quoted because its path may hold spaces; the arguments go in as given, so a
    // caller quotes its own. CreateProcessW may write to this buffer, so it can't be a constant.
    std::wstring line = L"\"" + program.native() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // A failed start returns its error with the top bit set, so it can't pass for an exit code a
    // test expects: error 2 becomes 0x80000002, not the 2 of a usage error.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return ::GetLastError() | 0x80000000u;
    ::WaitForSingleObject(info.hProcess, 60000);
    // A child still running after the 60 seconds reads as STILL_ACTIVE (259), which is neither the
    // 0 nor the 2 the tests expect.
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return code;
}

TEST(CliConsole, ChineseTextReadsBackFromTheConsoleInCodePages936And65001) {
    const fs::path cli = cli_program();
    ASSERT_TRUE(fs::exists(cli));
    test::TempDir dir;
    test::write_pattern_file(dir / L"Local" / L"微信" / L"聊天.db", 300'000);
    fs::create_directories(dir / L"Roaming");
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", (dir / L"Local").c_str());
    ::SetEnvironmentVariableW(L"APPDATA", (dir / L"Roaming").c_str());
    for (const UINT page : {936u, 65001u}) {
        SCOPED_TRACE(page);
        ::FreeConsole();
        // A process has at most one console, so the old one must be freed first. The new one
        // starts with an empty screen, so text from the round with page 936 can't satisfy the
        // round with 65001.
        ASSERT_TRUE(::AllocConsole()) << win32::last_error().message();
        ASSERT_TRUE(::SetConsoleOutputCP(page));

        EXPECT_EQ(run_in_console(cli, L"--lang zh scan"), 0u);
        EXPECT_EQ(run_in_console(cli, L"--lang zh move"), 2u) << "a usage error, on standard error";

        // Read once after both runs: the screen holds the scan's standard output and the usage
        // error from standard error together.
        const std::wstring shown = screen_text();
        EXPECT_NE(shown.find(L"微信"), std::wstring::npos) << win32::narrow(shown);
        EXPECT_NE(shown.find(L"用法错误"), std::wstring::npos) << win32::narrow(shown);
    }
    ::FreeConsole();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    ::SetEnvironmentVariableW(L"APPDATA", nullptr);
}

// The health of each relocated folder `list --json` names whose old place is
// in `root` (the prefix keeps the records of other tests too).
std::map<std::string, std::string> listed_health(const fs::path& cli, const fs::path& root) {
    std::map<std::string, std::string> health;
    auto run = system_platform().run_captured(win32::narrow(cli.native()), {"list", "--json"});
    EXPECT_TRUE(run && run->exit_code == 0) << (run ? run->err : run.error().message());
    // EXPECT_TRUE records the failure but goes on, so this return keeps a failed run from being
    // parsed.
    if (!run || run->exit_code != 0) return health;
    // The closing backslash keeps out a sibling that merely starts alike, such as `Local2` beside
    // `Local`.
    const std::string inside = win32::narrow(root.native()) + "\\";
    const auto listed = nlohmann::json::parse(run->out);
    for (const auto& f : listed.at("folders"))
        if (f.at("link").get<std::string>().starts_with(inside))
            health[f.at("name").get<std::string>()] = f.at("health").get<std::string>();
    return health;
}

TEST(CliConsole, MovesTwoFoldersToDAndBackWithEveryByteAndSaysSoInChinese) {
    const fs::path cli = cli_program();
    test::TempDir dir, reference;
    test::TempDir target = test::TempDir::on_shm();  // D:, another volume
    test::write_pattern_file(dir / L"Local" / L"微信" / L"聊天" / L"记录.db", 700'000, 3);
    test::write_pattern_file(dir / L"Local" / L"Big" / L"a.bin", 900'000, 4);
    fs::create_directories(dir / L"Roaming");
    // Copied before the move, as the reference for the trees both at the target and back home.
    fs::copy(dir / L"Local", reference / L"Local", fs::copy_options::recursive);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", (dir / L"Local").c_str());
    ::SetEnvironmentVariableW(L"APPDATA", (dir / L"Roaming").c_str());
    ::FreeConsole();
    ASSERT_TRUE(::AllocConsole()) << win32::last_error().message();

    const std::wstring root = target.path().native();
    // The root is quoted here because run_in_console passes arguments on unchanged.
    EXPECT_EQ(run_in_console(cli, L"--lang zh move 微信 Big --to \"" + root + L"\""), 0u);
    const std::wstring shown = screen_text();
    EXPECT_NE(shown.find(L"已迁移: 微信 → " + (target.path() / L"Local" / L"微信").native()), std::wstring::npos)
        << win32::narrow(shown);
    for (const wchar_t* name : {L"微信", L"Big"}) {
        EXPECT_TRUE(test::same_tree(reference / L"Local" / name, target / L"Local" / name)) << win32::narrow(name);
        EXPECT_EQ(test::read_link(dir / L"Local" / name), target / L"Local" / name) << win32::narrow(name);
    }
    // Whole maps are compared, so a missing folder fails as well as an extra one.
    const std::map<std::string, std::string> healthy{{"Big", "healthy"}, {"微信", "healthy"}};
    EXPECT_EQ(listed_health(cli, dir / L"Local"), healthy);

    EXPECT_EQ(run_in_console(cli, L"--lang zh back 微信 Big"), 0u);
    EXPECT_NE(screen_text().find(L"已迁回: " + (dir / L"Local" / L"微信").native()), std::wstring::npos);
    for (const wchar_t* name : {L"微信", L"Big"}) {
        // For a missing folder the call returns INVALID_FILE_ATTRIBUTES, which has every bit set,
        // so the check below fails then too. It's needed because the tree comparison could also
        // succeed through a link left in place.
        const DWORD attributes = ::GetFileAttributesW((dir / L"Local" / name).c_str());
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << win32::narrow(name);
        EXPECT_TRUE(test::same_tree(reference / L"Local" / name, dir / L"Local" / name)) << win32::narrow(name);
    }
    EXPECT_TRUE(listed_health(cli, dir / L"Local").empty());
    ::FreeConsole();
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    ::SetEnvironmentVariableW(L"APPDATA", nullptr);
}

}  // namespace
}  // namespace qv
