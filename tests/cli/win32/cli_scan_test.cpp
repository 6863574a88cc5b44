// quorvane-cli.exe under Wine: `scan --json` lists the large folders of the
// two roots it is given, names in UTF-8 whatever the console's code page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/wine.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

fs::path cli_program() { return test::built_program(L"quorvane-cli.exe"); }

// The child takes the roots from the environment this process gives it.
class Roots {
public:
    explicit Roots(const fs::path& base) : local_(base / L"Local"), roaming_(base / L"Roaming") {
        fs::create_directories(local_);
        fs::create_directories(roaming_);
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", local_.c_str());
        ::SetEnvironmentVariableW(L"APPDATA", roaming_.c_str());
    }
    ~Roots() {
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
        ::SetEnvironmentVariableW(L"APPDATA", nullptr);
    }
    const fs::path& local() const { return local_; }
    const fs::path& roaming() const { return roaming_; }

private:
    fs::path local_;
    fs::path roaming_;
};

TEST(CliUnderWine, ScanJsonListsTheLargeFoldersOfBothRoots) {
    const fs::path cli = cli_program();
    ASSERT_TRUE(fs::exists(cli)) << "quorvane-cli.exe is built beside the tests";
    test::TempDir dir;
    Roots roots(dir.path());
    test::write_pattern_file(roots.local() / L"微信" / L"聊天.db", 300'000);
    test::write_pattern_file(roots.roaming() / L"Code" / L"cache.bin", 200'000);
    test::write_file(roots.local() / L"tiny" / L"a.txt", "a");

    auto run = system_platform().run_captured(win32::narrow(cli.native()), {"scan", "--json"});

    ASSERT_TRUE(run) << run.error().message();
    ASSERT_EQ(run->exit_code, 0) << run->err;
    const auto out = nlohmann::json::parse(run->out);
    std::map<std::string, nlohmann::json> found;
    for (const auto& f : out.at("folders")) found[f.at("name").get<std::string>()] = f;
    ASSERT_EQ(found.size(), 2u) << run->out;
    EXPECT_EQ(found.at("微信").at("size"), 300'000);
    EXPECT_EQ(found.at("微信").at("kind"), "Local");
    EXPECT_EQ(found.at("微信").at("path"), win32::narrow((roots.local() / L"微信").native()));
    EXPECT_EQ(found.at("Code").at("kind"), "Roaming");
}

// Started from cmd or PowerShell it writes to their window and they wait for it.
TEST(CliUnderWine, IsAConsoleProgram) {
    const fs::path cli = cli_program();
    ASSERT_TRUE(fs::exists(cli));
    HMODULE image = ::LoadLibraryExW(cli.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(image) << win32::last_error().message();
    // The flag's low bits mark a data mapping; the headers start at the aligned base.
    const auto* base = reinterpret_cast<const std::byte*>(reinterpret_cast<std::uintptr_t>(image) & ~std::uintptr_t{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    ::FreeLibrary(image);
}

// A target typed as a share is refused as one, not as a relative path.
TEST(CliUnderWine, ANetworkShareTargetIsRefusedAsOne) {
    test::TempDir dir;
    Roots roots(dir.path());
    test::write_pattern_file(roots.local() / L"Foo" / L"a.bin", 1000);

    auto run = system_platform().run_captured(win32::narrow(cli_program().native()),
                                              {"move", "Foo", "--to", R"(\\server\share\AppData)"});

    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit_code, 3) << run->err;
    EXPECT_NE(run->err.find("network share"), std::string::npos) << run->err;
    EXPECT_EQ(run->err.find("full path"), std::string::npos) << run->err;
    EXPECT_TRUE(fs::exists(roots.local() / L"Foo" / L"a.bin"));
}

// What the window shows beside the target is told by the console program
// too: a target root other accounts can open.
TEST(CliUnderWine, ATargetRootOpenToOthersIsToldBeforeTheMove) {
    test::TempDir dir;
    Roots roots(dir.path());
    test::write_pattern_file(roots.local() / L"Foo" / L"a.bin", 1000);
    test::TempDir target = test::TempDir::on_shm();
    auto open = system_platform().lets_others_in(target.path());
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_TRUE(*open) << "the folder made for the test lets others in (Wine keeps no access lists)";

    auto run = system_platform().run_captured(win32::narrow(cli_program().native()),
                                              {"move", "Foo", "--to", win32::narrow(target.path().native())});

    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit_code, 0) << run->err;
    EXPECT_NE(run->err.find("Other accounts on this computer can open the target root"), std::string::npos) << run->err;
    EXPECT_NE(run->err.find("cannot open them"), std::string::npos) << run->err;
    EXPECT_EQ(run->err.find("may be readable"), std::string::npos) << run->err;
    // Home again: the prefix keeps the records for the tests after this one.
    auto back = system_platform().run_captured(win32::narrow(cli_program().native()),
                                               {"back", win32::narrow((roots.local() / L"Foo").native())});
    ASSERT_TRUE(back && back->exit_code == 0) << (back ? back->err : back.error().message());
}

// Every option of the console program's move and back is in the zip's README.txt.
TEST(CliUnderWine, TheZipsReadmeNamesEveryOptionOfMoveAndBack) {
    const fs::path readme = cli_program().parent_path().parent_path() / L"zip" / L"README.txt";
    const std::string text = test::read_file(readme);
    ASSERT_FALSE(text.empty()) << win32::narrow(readme.native());
    for (const char* command : {"move", "back"}) {
        auto help = system_platform().run_captured(win32::narrow(cli_program().native()), {command, "--help"});
        ASSERT_TRUE(help) << help.error().message();
        std::size_t options = 0;
        for (std::size_t at = help->out.find("--"); at != std::string::npos; at = help->out.find("--", at + 2)) {
            const std::size_t end = help->out.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
            const std::string option = help->out.substr(at, end - at);
            if (option == "--help" || option.size() < 3) continue;
            ++options;
            EXPECT_NE(text.find(option), std::string::npos) << command << " " << option;
        }
        EXPECT_GT(options, 1u) << help->out;
    }
}

}  // namespace
}  // namespace qv
