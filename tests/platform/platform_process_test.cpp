/*
 * Checks process handling against real children: capturing output, finding which processes use a
 * file or folder, ending them, and claiming a single instance. Most tests spawn a detached child
 * that keeps a file, a working folder or a socket in use, poll until the platform reports its pid,
 * then check what that use must block or reveal. A child needs time to start and to die, so a
 * single look proves nothing and each wait is a bounded loop. Those children sleep 30 seconds at
 * most, so one left behind by a failed assertion ends by itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qv {

namespace fs = std::filesystem;

TEST(PlatformProcess, RunCapturedKeepsTheStreamsApartAndTheExitCode) {
    auto r = system_platform().run_captured("sh", {"-c", "printf out; printf 'err\\n' >&2; exit 3"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, 3);
    EXPECT_EQ(r->out, "out");
    EXPECT_EQ(r->err, "err\n");
    // Arguments are passed as they are, never through a shell string.
    auto echo = system_platform().run_captured("printf", {"%s|", "a b", "$HOME", ""});
    // printf reuses its format for each argument left, so three arguments give three fields: "a
    // b|", "$HOME|" and "|". A shell in between would split the first, expand the second and lose
    // the empty third.
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->out, "a b|$HOME||");
}

TEST(PlatformProcess, StartingAMissingProgramIsAnError) {
    EXPECT_FALSE(system_platform().run_captured("quorvane-no-such-program", {}));
    EXPECT_FALSE(system_platform().spawn_detached("quorvane-no-such-program", {}));
}

TEST(PlatformProcess, FindsTheHoldersOfAFileAndTerminatesAChild) {
    test::TempDir d;
    test::write_file(d / "lock", "");
    // Kept open to the end of the test, so this process is itself one of the holders in every
    // count below.
    std::ifstream held(d / "lock");
    auto mine = system_platform().pids_holding(d / "lock");
    ASSERT_TRUE(mine);
    EXPECT_NE(std::find(mine->begin(), mine->end(), static_cast<std::uint32_t>(::getpid())), mine->end());

    // A child holding the file: found, then ended.
    auto path = (d / "lock").string();
    // The word after the -c script becomes $0, which spares quoting the path inside the script.
    // exec turns the shell into sleep, so one pid holds the file and ending that pid releases it.
    ASSERT_TRUE(system_platform().spawn_detached("sh", {"-c", "exec sleep 30 < \"$0\"", path}));
    std::vector<std::uint32_t> holders;
    // spawn_detached may return before the child has opened the file. Up to 100 rounds of 20 ms,
    // about two seconds of waiting, end early once both holders show.
    for (int i = 0; i < 100 && holders.size() < 2; ++i) {
        holders = *system_platform().pids_holding(d / "lock");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(holders.size(), 2u);
    // The order of the pids is not assumed: whichever is not our own is the child. Picking wrongly
    // would ask the platform to end the test itself.
    std::uint32_t child = holders[0] == static_cast<std::uint32_t>(::getpid()) ? holders[1] : holders[0];
    ASSERT_TRUE(system_platform().terminate_process(child));
    for (int i = 0; i < 100 && holders.size() > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        holders = *system_platform().pids_holding(d / "lock");
    }
    EXPECT_EQ(holders.size(), 1u);
    // Pid 0 must be refused: to POSIX kill it means the caller's whole process group.
    EXPECT_FALSE(system_platform().terminate_process(0));
}

TEST(PlatformProcess, SingleInstanceClaimIsExclusiveUntilReleased) {
    // The pid in the name keeps test runs going on at the same time from taking each other's
    // claim.
    const std::string name = "Quorvane_SingleInstance_Mutex_test_" + std::to_string(::getpid());
    {
        auto first = system_platform().claim_single_instance(name);
        ASSERT_TRUE(first && *first);
        auto second = system_platform().claim_single_instance(name);
        // A name already taken is not an error: the call succeeds and hands back a null claim.
        // Callers must check both the result and the pointer.
        ASSERT_TRUE(second);
        EXPECT_EQ(*second, nullptr);
    }
    // The first claim ended with its scope, so the same name can be claimed again.
    auto again = system_platform().claim_single_instance(name);
    ASSERT_TRUE(again && *again);
    fs::remove(fs::path("/tmp") / (name + ".lock"));
}

}  // namespace qv

namespace qv {

// Linux lets a folder be renamed under a program that has files open in it;
// Windows does not, and the backup rename relies on that refusal.
TEST(PlatformProcess, FolderWithAFileOpenInAnotherProcessIsNotRenamed) {
    test::TempDir d;
    test::write_file(d / "app" / "sub" / "data.db", "x");
    auto held = (d / "app" / "sub" / "data.db").string();
    ASSERT_TRUE(system_platform().spawn_detached("sh", {"-c", "exec sleep 30 < \"$0\"", held}));
    std::vector<std::uint32_t> holders;
    // Renaming before the child has opened the file would succeed and prove nothing, so wait for a
    // holder first.
    for (int i = 0; i < 100 && holders.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        holders = *system_platform().pids_holding(d / "app" / "sub" / "data.db");
    }
    ASSERT_EQ(holders.size(), 1u);

    auto refused = system_platform().rename_entry(d / "app", d / "moved");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error_class(), ErrorClass::sharing_violation);
    EXPECT_TRUE(fs::exists(d / "app" / "sub" / "data.db"));

    ASSERT_TRUE(system_platform().terminate_process(holders[0]));
    // Starts out as the failed status, so the loop below makes at least one attempt.
    Status moved = refused;
    // A process told to end may keep its file open a moment longer, so the rename is tried again
    // until it goes through.
    for (int i = 0; i < 100 && !moved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        moved = system_platform().rename_entry(d / "app", d / "moved");
    }
    EXPECT_TRUE(moved);
    // The platform refuses to end the process that asks.
    EXPECT_FALSE(system_platform().terminate_process(static_cast<std::uint32_t>(::getpid())));
}

}  // namespace qv

namespace qv {

// One pass over the processes answers for every folder: a file held open, a
// working folder; a folder nobody uses and one that is missing have none.
TEST(PlatformProcess, OnePassNamesTheUsersOfEachFolder) {
    test::TempDir d;
    test::write_file(d / "held" / "sub" / "data.db", "x");
    fs::create_directories(d / "cwd");
    fs::create_directories(d / "idle");
    const std::string held = (d / "held" / "sub" / "data.db").string();
    ASSERT_TRUE(system_platform().spawn_detached("sh", {"-c", "exec sleep 30 < \"$0\"", held}));
    // exec matters here too: a shell left waiting would have the same working folder and count as
    // a second user.
    ASSERT_TRUE(system_platform().spawn_detached("sh", {"-c", "cd \"$0\" && exec sleep 30", (d / "cwd").string()}));
    // Results come back in this order: users[0] is for "held", users[1] for "cwd", users[2] for
    // "idle" and users[3] for "missing".
    const std::vector<fs::path> folders{d / "held", d / "cwd", d / "idle", d / "missing"};
    std::vector<std::vector<std::uint32_t>> users;
    for (int i = 0; i < 100; ++i) {
        users = system_platform().pids_using_each(folders).value();
        if (users[0].size() == 1 && users[1].size() == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(users.size(), 4u);
    ASSERT_EQ(users[0].size(), 1u);
    ASSERT_EQ(users[1].size(), 1u);
    EXPECT_NE(users[0], users[1]);
    EXPECT_TRUE(users[2].empty());
    EXPECT_TRUE(users[3].empty());
    // The same as asking folder by folder.
    EXPECT_EQ(users[0], system_platform().pids_using(d / "held").value());
    EXPECT_EQ(system_platform().process_name(users[0][0]), "sleep");
    for (auto pid : {users[0][0], users[1][0]}) EXPECT_TRUE(system_platform().terminate_process(pid));
}

}  // namespace qv

namespace qv {

// A program that uses the folder only through a socket bound inside it (an
// agent) holds no file there: it is found through the socket.
TEST(PlatformProcess, AHolderOfASocketBoundInsideTheFolderUsesIt) {
    test::TempDir d;
    fs::create_directories(d / "agent");
    const fs::path socket = d / "agent" / "S.agent";
    const std::string serve =
        "import socket, sys, time\n"
        "s = socket.socket(socket.AF_UNIX)\n"
        "s.bind(sys.argv[1])\n"
        "s.listen()\n"
        "time.sleep(30)\n";
    ASSERT_TRUE(system_platform().spawn_detached("python3", {"-c", serve, socket.string()}));
    std::vector<std::uint32_t> users;
    // Python starts more slowly than sh, so this allows 250 rounds, about five seconds. The folder
    // is asked about only once bind has made the socket's entry.
    for (int i = 0; i < 250 && users.empty(); ++i) {
        if (fs::exists(fs::symlink_status(socket))) users = system_platform().pids_using(d / "agent").value();
        if (users.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(users.size(), 1u) << "the socket's holder was not found";
    EXPECT_EQ(system_platform().pids_using_each({d / "agent"}).value().at(0), users);
    EXPECT_FALSE(system_platform().rename_entry(d / "agent", d / "moved")) << "renamed under a running agent";
    EXPECT_TRUE(system_platform().terminate_process(users[0]));
}

}  // namespace qv
