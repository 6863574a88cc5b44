#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "child_process.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

namespace {

bool holds(const PidList& pids, std::uint32_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

// Waits until the child has its files open, then asks.
PidList pids_once_open(const fs::path& probe, const ChildProcess& child, const fs::path& query) {
    EXPECT_TRUE(eventually([&] {
        auto held = file_locking_pids(probe);
        return held && holds(*held, child.pid());
    }));
    auto found = find_locking_pids(query);
    EXPECT_TRUE(found) << (found ? "" : found.error().message());
    return found.value_or(PidList{});
}

}  // namespace

TEST(Locks, LockFileNamesMatchWholeNamesInAnyAsciiCase) {
    for (auto name : {"lock", ".lock", "lockfile", "LOCK", "LockFile", ".LoCk"}) EXPECT_TRUE(is_lock_file_name(name)) << name;
    for (auto name : {"parent.lock", "lock.txt", "lockfile2", "locks", "", "LOCK "}) EXPECT_FALSE(is_lock_file_name(name)) << name;
}

TEST(Locks, PidListText) {
    EXPECT_EQ(pid_list_text({}), "[]");
    EXPECT_EQ(pid_list_text({1234, 5678}), "[1234, 5678]");
}

TEST(Locks, LockFileAtLevelFiveIsFoundAndAtLevelSixIsNot) {
    TempDir dir;
    const auto level5 = dir / "app" / "a" / "b" / "c" / "d" / "LOCK";
    const auto level6 = dir / "app" / "a" / "b" / "c" / "d" / "e" / "lock";
    write_file(level5, "");
    write_file(level6, "");
    ChildProcess at5({level5});
    ChildProcess at6({level6});

    auto pids = pids_once_open(level6, at6, dir / "app");

    EXPECT_TRUE(holds(pids, at5.pid()));
    EXPECT_FALSE(holds(pids, at6.pid()));
}

TEST(Locks, EachProcessOnceAndOnlyForLockFiles) {
    TempDir dir;
    const auto app = dir / "app";
    const auto lock = app / "lock", dot_lock = app / "x" / ".lock", lockfile = app / "y" / "lockfile";
    const auto data = app / "data.bin";
    for (const auto& f : {lock, dot_lock, lockfile, data}) write_file(f, "");
    ChildProcess all_three({lock, dot_lock, lockfile});
    ChildProcess second_on_lock({lock});
    ChildProcess only_data({data});

    auto pids = pids_once_open(data, only_data, app);
    ASSERT_TRUE(eventually([&] { return holds(file_locking_pids(lock).value_or(PidList{}), second_on_lock.pid()); }));
    pids = find_locking_pids(app).value_or(PidList{});

    EXPECT_EQ(std::count(pids.begin(), pids.end(), all_three.pid()), 1);
    EXPECT_TRUE(holds(pids, second_on_lock.pid()));
    EXPECT_FALSE(holds(pids, only_data.pid()));

    // A regular file is asked about whatever its name.
    auto direct = find_locking_pids(data);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(holds(*direct, only_data.pid()));
}

TEST(Locks, MissingPathAndOtherThingsGiveAnEmptyList) {
    TempDir dir;
    auto missing = find_locking_pids(dir / "nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());

    auto empty_folder = find_locking_pids(dir.path());
    ASSERT_TRUE(empty_folder);
    EXPECT_TRUE(empty_folder->empty());
}

TEST(Locks, OnlyTheFirstFiftyLockFilesInWalkOrderAreAskedAndLinksAreNotFollowed) {
    TempDir dir;
    const auto app = dir / "app";
    for (int i = 0; i < 60; ++i) write_file(app / fmt::format("p{:02}", i) / "lock", "");
    write_file(dir / "outside" / "lock", "");
    fs::create_directory_symlink(dir / "outside", app / "linked");
    fs::create_symlink(dir / "outside" / "lock", app / "p00" / ".lock");

    FaultPlatform fake;
    ScopedPlatform scope(fake);
    std::vector<fs::path> asked;
    fake.set_pids_holding([&](const fs::path& f) -> Result<std::vector<std::uint32_t>> {
        asked.push_back(f);
        if (asked.size() == 2) return fail("this one cannot be asked");  // skipped, the rest goes on
        return std::vector<std::uint32_t>{static_cast<std::uint32_t>(asked.size() % 3)};
    });

    auto pids = find_locking_pids(app);

    ASSERT_TRUE(pids);
    std::vector<fs::path> walk;
    const auto listing = platform().list_folder(app);
    ASSERT_TRUE(listing);
    for (const auto& e : *listing)
        if (e.meta && e.meta->is_directory()) walk.push_back(app / e.name / "lock");
    walk.resize(50);
    EXPECT_EQ(asked, walk);
    std::vector<std::uint32_t> sorted = *pids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (PidList{0, 1, 2}));
}

// Beyond its lock files, a folder is kept busy by a program with a file
// open in it or working inside it; each is named by program and PID.
TEST(Locks, ProcessesUsingAFolderAreFoundWithTheirNames) {
    TempDir dir;
    const auto app = dir / "app";
    const auto profile = app / "user" / "profile";
    write_file(profile / "registrymodifications.xcu", "x");
    struct Case {
        std::string name;
        std::string script;
        fs::path arg;
    };
    const std::vector<Case> cases{
        {"a file held open", "exec 3<\"$1\"; exec sleep 60", profile / "registrymodifications.xcu"},
        {"its working folder", "cd \"$1\" && exec sleep 60", profile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child(c.script, {c.arg.string()});
        ProcessList found;
        const LockingProcess expected{child.pid(), "sleep"};
        ASSERT_TRUE(eventually([&] {
            found = find_locking_processes(app);
            return std::find(found.begin(), found.end(), expected) != found.end();
        }));
        EXPECT_NE(chinese_text(process_list_text(found)).find(fmt::format("sleep (PID {})", child.pid())), std::string::npos);
    }
    EXPECT_TRUE(find_locking_processes(app).empty());
}

TEST(Locks, ProcessListTextInBothLanguages) {
    const ProcessList two{{1234, "soffice.bin"}, {99, ""}};
    for (Language language : {Language::Chinese, Language::English})
        EXPECT_EQ(render(process_list_text(two), language), "soffice.bin (PID 1234), PID 99");
    EXPECT_EQ(render(process_list_text({}), Language::Chinese), "未找到占用的进程");
    EXPECT_EQ(render(process_list_text({}), Language::English), "no process using it was found");
}

// Auto-kill never ends this program, nor a process of another user (the
// program may run as root, where the system itself would not refuse).
TEST(Locks, NeverThisProcessNorOneOfAnotherUser) {
    EXPECT_FALSE(terminate_process(static_cast<std::uint32_t>(::getpid())));
    if (::getuid() != 0) GTEST_SKIP() << "starting a process of another user needs root";
    TempDir dir;
    fs::create_directories(dir / "app");
    const pid_t other = ::fork();
    if (other == 0) {
        if (::chdir((dir / "app").c_str()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
        for (;;) ::pause();
    }
    ASSERT_GT(other, 0);
    const auto pid = static_cast<std::uint32_t>(other);
    ProcessList found;
    EXPECT_TRUE(eventually([&] {
        found = find_locking_processes(dir / "app");
        return found.size() == 1 && found[0].pid == pid;
    }));

    auto refused = terminate_process(pid);
    (void)terminate_locking_processes(dir / "app");

    EXPECT_FALSE(refused);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a wrongly sent SIGKILL to land
    int status = 0;
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the other user's process still runs";
    ::kill(other, SIGKILL);
    ::waitpid(other, &status, 0);
}

TEST(Locks, TerminatingAChildEndsItWithSigkill) {
    ChildProcess child({});
    ASSERT_TRUE(terminate_process(child.pid()));
    const int status = child.wait();
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Locks, TerminatingAProcessThatIsGoneFails) {
    std::uint32_t gone = 0;
    {
        ChildProcess child({});
        gone = child.pid();
    }  // killed and reaped
    EXPECT_FALSE(terminate_process(gone));
}

}  // namespace qv::test
