// Processes on Windows: the single-instance mutex, ending a process,
// captured output through pipes, command lines and the Restart Manager.
// The child processes are this test program started again in a child role.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "support/temp_dir.h"
#include "wine.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
Platform& sys() { return system_platform(); }

constexpr std::size_t big = 1 << 20;  // more than a pipe holds

// The child roles, chosen by QV_CHILD_ROLE in the environment.
TEST(Child, Role) {
    const char* role = std::getenv("QV_CHILD_ROLE");
    if (!role) GTEST_SKIP() << "only as a child of the tests below";
    if (std::string(role) == "sleep") std::this_thread::sleep_for(std::chrono::seconds(60));
    if (std::string(role) == "planted") {
        std::printf("a planted program ran\n");
        if (const char* mark = std::getenv("QV_PLANTED_MARK")) std::fclose(std::fopen(mark, "w"));
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (std::string(role) == "write") {
        // Fills both pipes: a parent that read one after the other would stall here.
        const std::string line(1023, 'o');
        const std::string err_line(1023, 'e');
        for (std::size_t i = 0; i < big / 1024; ++i) {
            std::fprintf(stderr, "%s\n", err_line.c_str());
            std::fprintf(stdout, "%s\n", line.c_str());
        }
        std::fflush(nullptr);
        std::_Exit(3);
    }
}

std::string self_path() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return win32::narrow(std::wstring_view(buffer, n));
}

struct ChildRole {
    explicit ChildRole(const char* role) { ::SetEnvironmentVariableW(L"QV_CHILD_ROLE", win32::widen(role).c_str()); }
    ~ChildRole() { ::SetEnvironmentVariableW(L"QV_CHILD_ROLE", nullptr); }
};

TEST(Win32Process, BothStreamsCapturedAtOnce) {
    ChildRole role("write");
    auto run = sys().run_captured(self_path(), {"--gtest_filter=Child.Role"});
    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit_code, 3);
    EXPECT_GE(run->err.size(), big);  // text mode writes CR LF
    EXPECT_EQ(run->err.find('o'), std::string::npos);
    EXPECT_GE(run->out.size(), big);  // GoogleTest's own lines come first
    EXPECT_NE(run->out.find(std::string(1023, 'o')), std::string::npos);
}

TEST(Win32Process, MissingProgramIsAnError) {
    auto run = sys().run_captured("qv-no-such-program-here", {});
    ASSERT_FALSE(run);
    EXPECT_TRUE(run.error().is_os_error());
    EXPECT_FALSE(sys().spawn_detached("qv-no-such-program-here", {}));
}

// Started by name, the command processor is the system's own: the program
// search starts with the program's folder, where anything may lie beside it.
TEST(Win32Process, SystemProgramsComeFromTheSystemFolderNotTheProgramsOwn) {
    const std::wstring self = win32::widen(self_path());
    const std::wstring planted = (fs::path(self).parent_path() / "cmd.exe").native();
    ASSERT_TRUE(::CopyFileW(self.c_str(), planted.c_str(), TRUE)) << win32::last_error().message();
    struct Remove {
        const std::wstring& path;
        ~Remove() { ::DeleteFileW(path.c_str()); }
    } remove{planted};
    ChildRole role("planted");
    ::SetEnvironmentVariableW(L"GTEST_FILTER", L"Child.Role");
    auto run = sys().run_captured("cmd", {"/D", "/C", "echo", "system-cmd"});
    ::SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);

    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_NE(run->out.find("system-cmd"), std::string::npos) << run->out;
    EXPECT_EQ(run->out.find("planted"), std::string::npos) << run->out;
}

// `cmd` and `mklink` write in the console's code page (GBK on a Chinese system).
TEST(Win32Process, ConsoleTextIsReadInTheConsoleCodePage) {
    const UINT page = ::GetOEMCP();
    if (page == CP_UTF8) GTEST_SKIP() << "the console code page is UTF-8 here";
    const std::wstring text = page == 936 ? L"拒绝访问。" : L"Acc\u00e8s refus\u00e9.";
    const int n = ::WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    ASSERT_NE(bytes, win32::narrow(text)) << "code page " << page;

    EXPECT_EQ(sys().console_text(bytes), win32::narrow(text));
}

// This program again, asleep for a minute; ended when the test is done with it.
struct SleepingChild {
    win32::Handle process, thread;
    DWORD pid = 0;
    SleepingChild() {
        ChildRole role("sleep");
        std::wstring line = win32::command_line(self_path(), {"--gtest_filter=Child.Role"});
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            return;
        process = win32::Handle(info.hProcess);
        thread = win32::Handle(info.hThread);
        pid = info.dwProcessId;
    }
    ~SleepingChild() {
        if (process) ::TerminateProcess(process.get(), 9);
    }
    bool running() const { return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT; }
};

TEST(Win32Process, TerminateEndsAProcessWithCodeOne) {
    SleepingChild child;
    ASSERT_TRUE(child.process) << win32::last_error().message();
    ASSERT_TRUE(sys().pids_using_each({fs::path(self_path()).parent_path()}));  // found using the folder

    ASSERT_TRUE(sys().terminate_process(child.pid));
    ASSERT_EQ(::WaitForSingleObject(child.process.get(), 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(child.process.get(), &code));
    EXPECT_EQ(code, 1u);

    // No such process: the open fails, with the system's code.
    auto gone = sys().terminate_process(0xFFFFFFF0u);
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().is_os_error());
}

// A process whose program lies inside a folder uses that folder; this
// process is left out, and a folder beside it has no users.
TEST(Win32Process, ProcessesWhoseProgramLiesInsideAFolderUseIt) {
    SleepingChild child;
    ASSERT_TRUE(child.process) << win32::last_error().message();
    test::TempDir other;

    auto users = sys().pids_using_each({fs::path(self_path()).parent_path(), other.path()});
    ASSERT_TRUE(users) << users.error().message();
    ASSERT_EQ(users->size(), 2u);
    EXPECT_NE(std::find((*users)[0].begin(), (*users)[0].end(), child.pid), (*users)[0].end());
    EXPECT_EQ(std::find((*users)[0].begin(), (*users)[0].end(), ::GetCurrentProcessId()), (*users)[0].end());
    EXPECT_TRUE((*users)[1].empty());
    EXPECT_EQ(sys().process_name(child.pid), fs::path(self_path()).filename().string());

    ASSERT_TRUE(sys().terminate_process(child.pid));
}

// Auto-kill ends only what was found holding or using the folder.
TEST(Win32Process, AProcessNobodyFoundIsNeverEnded) {
    SleepingChild child;
    ASSERT_TRUE(child.process) << win32::last_error().message();
    auto refused = win32::end_named_process(child.pid, win32::NamedProcesses{});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("不会结束"), std::string::npos) << refused.error().message();
    EXPECT_TRUE(child.running());
}

// Auto-kill ends what the Restart Manager names; this program is never among the ended.
TEST(Win32Process, ThisProgramIsNeverEnded) {
    auto refused = sys().terminate_process(::GetCurrentProcessId());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("本程序"), std::string::npos) << refused.error().message();
}

// What was found of a process decides whether auto-kill may end it, the
// same whether the Restart Manager named it or its program lies inside the
// folder: never a service or a critical process, never one started at
// another time than the one found (its identifier was reused). An ended one
// is gone by the time the call returns, so the retry does not meet it.
TEST(Win32Process, AutoKillEndsOnlyTheVeryProcessThatWasFound) {
    for (const bool by_path : {true, false}) {
        SleepingChild child;
        ASSERT_TRUE(child.process) << win32::last_error().message();
        const auto seen = win32::found_process(child.process.get(), child.pid);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->type, RmUnknownApp) << "a program of the user's session, not critical";
        FILETIME other_start = seen->started;
        other_start.dwLowDateTime += 10;  // a microsecond apart
        const struct {
            const char* name;
            RM_APP_TYPE type;
            FILETIME start;
            const char* refusal;  // nothing: ended
        } cases[] = {
            {"service", RmService, seen->started, "系统服务"},
            {"critical", RmCritical, seen->started, "关键进程"},
            {"reused identifier", RmMainWindow, other_start, "已不是占用文件的那个进程"},
            {"the found program", RmMainWindow, seen->started, nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (by_path ? ", found by its program's path" : ", named"));
            win32::NamedProcesses named;
            if (by_path) {
                named.remember_found(child.pid, {c.start, c.type});
            } else {
                RM_PROCESS_INFO info{};
                info.Process.dwProcessId = child.pid;
                info.Process.ProcessStartTime = c.start;
                info.ApplicationType = c.type;
                named.remember(info);
            }

            auto ended = win32::end_named_process(child.pid, named);

            if (c.refusal) {
                ASSERT_FALSE(ended);
                EXPECT_NE(ended.error().message().find(c.refusal), std::string::npos) << ended.error().message();
                EXPECT_TRUE(child.running());
            } else {
                ASSERT_TRUE(ended) << ended.error().message();
                EXPECT_FALSE(child.running());
            }
        }
    }
}

TEST(Win32Instance, SecondClaimFindsTheFirstAndAReleasedClaimCanBeRetaken) {
    const std::string name = "Quorvane_Test_Mutex_" + std::to_string(::GetCurrentProcessId());
    auto first = sys().claim_single_instance(name);
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(*first);
    auto second = sys().claim_single_instance(name);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second);  // error 183: another holder
    first->reset();
    auto again = sys().claim_single_instance(name);
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again);
}

TEST(Win32CommandLine, StandardQuoting) {
    const struct {
        std::string arg;
        std::wstring expected;
    } cases[] = {
        {"plain", L"plain"},
        {"", L"\"\""},
        {"with space", L"\"with space\""},
        {"tab\there", L"\"tab\there\""},
        {"C:\\dir\\", L"C:\\dir\\"},                          // no quote: backslashes as they are
        {"C:\\a dir\\", L"\"C:\\a dir\\\\\""},                // doubled before the closing quote
        {"say \"hi\"", L"\"say \\\"hi\\\"\""},                // quotes escaped
        {"back\\\"slash", L"back\\\\\\\"slash"},              // backslashes before a quote doubled
        {"数据 目录", L"\"数据 目录\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::command_line("p", {c.arg}), L"p " + c.expected) << c.arg;
    }
}

TEST(Win32RestartManager, FindsTheProcessHoldingAFile) {
    QV_SKIP_UNDER_WINE("the Restart Manager is a stub that reports no process");
    test::TempDir dir;
    auto held = sys().create_write(dir / "lock", 0644);
    ASSERT_TRUE(held);
    auto pids = sys().pids_holding(dir / "lock");
    ASSERT_TRUE(pids) << pids.error().message();
    EXPECT_NE(std::find(pids->begin(), pids->end(), ::GetCurrentProcessId()), pids->end());
}

TEST(Win32RestartManager, AFileNobodyHoldsHasNoProcess) {
    test::TempDir dir;
    {
        auto made = sys().create_write(dir / "free", 0644);
        ASSERT_TRUE(made);
    }
    auto pids = sys().pids_holding(dir / "free");
    ASSERT_TRUE(pids) << pids.error().message();
    EXPECT_TRUE(pids->empty());
}

}  // namespace
}  // namespace qv
