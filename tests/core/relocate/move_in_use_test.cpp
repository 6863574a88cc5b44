// Folders other programs are using, with real processes: the refusal names
// them, auto-kill ends them, a move back waits for a program still writing
// into the target, and the staged copy's final rename is retried and kept.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <sstream>

#include "core/locks/child_process.h"
#include "core/locks/locks.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/roads/staging_folder.h"
#include "move_fixture.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool ended_by_sigkill(ChildProcess& child) {
    const int status = child.wait();
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The numbers 0, 1, 2... one a line, as the writer below appends them.
bool counts_up(const std::string& text, int& lines) {
    std::istringstream in(text);
    lines = 0;
    for (int n = 0; in >> n; ++lines)
        if (n != lines) return false;
    return true;
}

std::uint64_t inode_of(const fs::path& p) {
    struct ::stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class MoveInUse : public MoveFixture {
protected:
    MoveInUse() {
        // The processes are real: killing one takes a moment to land.
        fake.set_real_sleep(true);
        fake.set_real_terminate(true);
    }
    Result<MoveRoad> move_out(const fs::path& source, bool auto_kill) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        return relocate_folder(source, kind_root, tx, make_pause_flag(), 1, auto_kill ? AutoKill::yes : AutoKill::no);
    }
    Result<MoveOutcome> bring_back(const fs::path& link, bool auto_kill) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        return move_back(link, CopySettings{tx, pause, 2, auto_kill ? AutoKill::yes : AutoKill::no, cancel});
    }

    TempDir other = TempDir::on_shm();  // another file system: the copying roads
    fs::path kind_root = other / "T" / "Local";
    fs::path source = disk / "Local" / "Foo";
    fs::path target = kind_root / "Foo";
    StagingFolder staging{kind_root, source};
};

// A program with an ordinary file open in the folder (no lock file): the
// refusal names it, and auto-kill ends it and moves the folder.
TEST_F(MoveInUse, AMoveOutNamesTheProgramHoldingAFileAndAutoKillEndsIt) {
    for (bool auto_kill : {false, true}) {
        SCOPED_TRACE(auto_kill ? "auto-kill" : "no auto-kill");
        make_source(source);
        fs::create_directories(kind_root);
        ChildProcess holder("exec 3<\"$1\"; exec sleep 60", {(source / "sub" / "deep" / "c.txt").string()});
        ASSERT_TRUE(eventually([&] { return !platform().pids_using(source).value_or(PidList{}).empty(); }));

        auto [tx, rx] = make_channel<WorkerEvent>();
        auto moved = relocate_folder(source, kind_root, tx, make_pause_flag(), 1, auto_kill ? AutoKill::yes : AutoKill::no);

        if (!auto_kill) {
            ASSERT_FALSE(moved);
            EXPECT_TRUE(contains(moved.error().message(), fmt::format("sleep (PID {})", holder.pid())))
                << moved.error().message();
            // Refused before the first byte is copied: the folder and the file
            // in use stay where the program has them, and nothing is at the target.
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
            EXPECT_EQ(read_file(source / "sub" / "deep" / "c.txt"), "gamma");
            EXPECT_FALSE(fs::exists(target));
            EXPECT_TRUE(is_empty_or_missing(staging.path()));
            // The window's row hears who uses the folder now.
            const auto events = drain(rx);
            const auto told = std::find_if(events.begin(), events.end(), [](const WorkerEvent& e) {
                return std::holds_alternative<FolderUsers>(e);
            });
            ASSERT_NE(told, events.end());
            EXPECT_EQ(std::get<FolderUsers>(*told).folder, source);
            EXPECT_EQ(pids_of(std::get<FolderUsers>(*told).users), PidList{static_cast<std::uint32_t>(holder.pid())});
        } else {
            ASSERT_TRUE(moved) << moved.error().message();
            EXPECT_TRUE(ended_by_sigkill(holder));
            EXPECT_TRUE(links_to(source, target));
            EXPECT_TRUE(holds_reference(target));
        }
        fs::remove_all(source);
        fs::remove_all(kind_root);
    }
}

// A program appending to a file of the relocated folder while it moves back,
// from before the move back or from the moment the link is set aside: the
// move back refuses (the target would go with what it writes on), or with
// auto-kill ends it first; no line it wrote is lost either way.
TEST_F(MoveInUse, AMoveBackWaitsForAProgramStillWritingIntoTheTarget) {
    const std::string writer =
        "exec 3>>\"$1\"; i=0; while [ $i -lt 300 ]; do echo $i >&3; i=$((i+1)); sleep 0.01; done";
    struct Case {
        std::string name;
        bool at_the_swap;
        bool auto_kill;
    };
    const std::vector<Case> cases{
        {"writing before, no auto-kill", false, false},
        {"writing before, auto-kill", false, true},
        {"arrives at the swap, no auto-kill", true, false},
        {"arrives at the swap, auto-kill", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_source(source);
        fs::create_directories(kind_root);
        ASSERT_TRUE(move_out(source, false));
        std::optional<ChildProcess> appender;
        auto start_writing = [&] {
            appender.emplace(writer, std::vector<std::string>{(target / "app.log").string()});
            EXPECT_TRUE(eventually([&] { return fs::exists(target / "app.log") && fs::file_size(target / "app.log") > 10; }));
        };
        if (!c.at_the_swap) start_writing();
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from == source && !appender) start_writing();  // the link goes into its backup
            return std::nullopt;
        });

        auto back = bring_back(source, c.auto_kill);

        fake.clear_faults();
        ASSERT_TRUE(appender);
        int lines = 0;
        if (!c.auto_kill) {
            ASSERT_FALSE(back);
            EXPECT_TRUE(contains(back.error().message(), fmt::format("sh (PID {})", appender->pid())))
                << back.error().message();
            EXPECT_TRUE(links_to(source, target));
            EXPECT_EQ(appender->wait(), 0);
            EXPECT_TRUE(counts_up(read_file(target / "app.log"), lines));
            EXPECT_EQ(lines, 300) << "every append reached the folder that stays";
            fs::remove(target / "app.log");
            EXPECT_TRUE(holds_reference(target));
        } else {
            ASSERT_TRUE(back) << back.error().message();
            EXPECT_TRUE(ended_by_sigkill(*appender));
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
            EXPECT_FALSE(fs::exists(target));
            EXPECT_TRUE(counts_up(read_file(source / "app.log"), lines));
            EXPECT_GT(lines, 0);
            fs::remove(source / "app.log");
            EXPECT_TRUE(holds_reference(source));
        }
        fs::remove_all(source);
        fs::remove_all(kind_root);
    }
}

// The final rename of the staged copy, refused as a busy folder is (EBUSY
// here, a sharing violation on Windows): retried as the backup rename is;
// when it still fails the copy stays, marked, and the next move resumes it.
TEST_F(MoveInUse, TheStagingRenameIsRetriedAndAKeptCopyIsResumed) {
    fake.set_real_sleep(false);
    struct Case {
        std::string name;
        int refusals;
        std::vector<std::chrono::milliseconds> pauses;
    };
    const std::vector<Case> cases{
        {"refused twice", 2, {200ms, 200ms}},
        {"refused throughout", 1000, {200ms, 200ms, 200ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_source(source);
        fs::create_directories(kind_root);
        int refused = 0;
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from != staging.path() || refused >= c.refusals) return std::nullopt;
            ++refused;
            return windows_error(ErrorClass::sharing_violation);
        });

        const auto earlier = fake.sleeps().size();

        auto moved = move_out(source, false);

        const auto pauses = fake.sleeps();
        EXPECT_EQ(std::vector(pauses.begin() + static_cast<std::ptrdiff_t>(earlier), pauses.end()), c.pauses);
        if (c.refusals < 3) {
            ASSERT_TRUE(moved) << moved.error().message();
        } else {
            ASSERT_FALSE(moved);
            EXPECT_TRUE(contains(moved.error().message(), path_text(staging.path()))) << moved.error().message();
            EXPECT_TRUE(holds_reference(source));
            EXPECT_TRUE(holds_reference(staging.path()));
            EXPECT_TRUE(staging.holds_ours());
            const auto copied = inode_of(staging.path() / "sub" / "big.bin");
            fake.clear_faults();

            ASSERT_TRUE(move_out(source, false));
            EXPECT_TRUE(logged(fmt::format("resume staging {}", path_text(staging.path()))));
            EXPECT_EQ(inode_of(target / "sub" / "big.bin"), copied) << "the kept copy was carried on, not redone";
        }
        EXPECT_TRUE(links_to(source, target));
        EXPECT_TRUE(holds_reference(target));
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.path())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.marker())));
        fake.clear_faults();
        fs::remove_all(source);
        fs::remove_all(kind_root);
    }
}

// A shell that went into the staged copy while it was made: the rename
// names it; auto-kill ends it and the move goes on.
TEST_F(MoveInUse, AProcessInsideTheStagedCopyIsNamedOrEnded) {
    for (bool auto_kill : {false, true}) {
        SCOPED_TRACE(auto_kill ? "auto-kill" : "no auto-kill");
        make_source(source);
        fs::create_directories(kind_root);
        std::optional<ChildProcess> looker;
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from != staging.path() || looker) return std::nullopt;
            looker.emplace("cd \"$1\" && exec sleep 60", std::vector<std::string>{from.string()});
            EXPECT_TRUE(eventually([&] { return !system_platform().pids_using(from).value_or(PidList{}).empty(); }));
            return std::nullopt;
        });

        auto moved = move_out(source, auto_kill);

        ASSERT_TRUE(looker);
        if (!auto_kill) {
            ASSERT_FALSE(moved);
            EXPECT_TRUE(contains(moved.error().message(), fmt::format("sleep (PID {})", looker->pid())))
                << moved.error().message();
            EXPECT_TRUE(holds_reference(staging.path()));
            EXPECT_TRUE(holds_reference(source));
            looker.reset();
            fake.clear_faults();
            ASSERT_TRUE(move_out(source, false));
        } else {
            ASSERT_TRUE(moved) << moved.error().message();
            EXPECT_TRUE(ended_by_sigkill(*looker));
        }
        EXPECT_TRUE(links_to(source, target));
        EXPECT_TRUE(holds_reference(target));
        fake.clear_faults();
        fs::remove_all(source);
        fs::remove_all(kind_root);
    }
}

}  // namespace

}  // namespace qv::test
