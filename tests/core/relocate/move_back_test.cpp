// Moving a relocated folder back to its old place: on one file system and
// across two, with what was written through the link kept; refused where
// the old place is not a link this program left.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/format.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/roads/staging_folder.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

class MoveBack : public MoveFixture {
protected:
    Result<MoveOutcome> bring_back(const fs::path& link) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        return move_back(link, CopySettings{tx, pause, 2, AutoKill::no, cancel});
    }
    Result<MoveRoad> move_out(const fs::path& source, const fs::path& kind_root) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        return relocate_folder(source, kind_root, tx, make_pause_flag(), 1, AutoKill::no);
    }
    // Nothing of the move is left: no staging, marker, backup or record.
    void expect_no_leftovers(const fs::path& source) const {
        const StagingFolder staging(source.parent_path(), source);
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.path())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.marker())));
        EXPECT_TRUE(is_empty_or_missing(backups()));
        EXPECT_FALSE(find_record(source));
    }

    TempDir other = TempDir::on_shm();  // another file system
};

TEST_F(MoveBack, TheFolderReturnsWithWhatWasWrittenThroughTheLink) {
    struct Case {
        std::string name;
        fs::path kind_root;
        MoveRoad road;
    };
    const std::vector<Case> cases{
        {"same file system", disk / "T" / "Local", MoveRoad::rename},
        {"across file systems", other / "T" / "Local", MoveRoad::staged_copy},
    };
    make_data_tree(reference / "Foo");
    write_pattern_file(reference / "Foo" / "later.bin", 300'000, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / "Local" / "Foo");
        fs::create_directories(c.kind_root);
        ASSERT_TRUE(move_out(source, c.kind_root));
        ASSERT_TRUE(links_to(source, c.kind_root / "Foo"));
        // A program kept writing through the link after the move.
        write_pattern_file(source / "later.bin", 300'000, 9);

        auto back = bring_back(source);

        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(back->road, c.road);
        EXPECT_FALSE(is_link(source));
        EXPECT_TRUE(holds_reference(source));
        EXPECT_FALSE(fs::exists(c.kind_root / "Foo")) << "the target copy is deleted";
        expect_no_leftovers(source);
        remove_tree(source);
    }
}

// What another file system mounted inside the target holds is not the
// folder's: never copied home, never deleted with the target copy.
TEST_F(MoveBack, RefusedWhereAFileSystemIsMountedInsideTheTarget) {
    const std::vector<std::pair<std::string, fs::path>> cases{
        {"same file system", disk / "T" / "Local"},
        {"across file systems", other / "T" / "Local"},
    };
    for (const auto& [name, kind_root] : cases) {
        SCOPED_TRACE(name);
        const fs::path source = make_source(disk / name / "Local" / "Foo");
        fs::create_directories(kind_root);
        ASSERT_TRUE(move_out(source, kind_root));
        const TmpfsMount mount(kind_root / "Foo" / "mnt");
        if (!mount.mounted) GTEST_SKIP() << "mounting needs root";
        write_file(mount.point / "keep.txt", "kept");
        const fs::path before = reference / name;
        fs::copy(kind_root / "Foo", before, fs::copy_options::recursive);

        auto back = bring_back(source);

        ASSERT_FALSE(back);
        EXPECT_NE(back.error().message().find(path_text(mount.point)), std::string::npos) << back.error().message();
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(same_tree(before, kind_root / "Foo"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(StagingFolder(source.parent_path(), source).path())));
    }
}

// Only a link this program left is undone: anything else at the old place
// stays exactly as it is.
TEST_F(MoveBack, RefusedWhereTheOldPlaceIsNotOurLink) {
    const fs::path elsewhere = make_source(other / "Elsewhere" / "Bar");
    const fs::path kind_target = make_source(other / "T" / "Local" / "Foo");
    const fs::path folder = make_source(disk / "a" / "Foo");
    const fs::path foreign = disk / "b" / "Foo";
    fs::create_directories(foreign.parent_path());
    make_dir_link(elsewhere, foreign);
    const fs::path relative = disk / "c" / "Foo";
    fs::create_directories(relative.parent_path());
    make_dir_link("../../T/Local/Foo", relative);
    const fs::path dangling = disk / "d" / "Foo";
    fs::create_directories(dangling.parent_path());
    make_dir_link(other / "T" / "Roaming" / "Foo", dangling);

    for (const fs::path& p : {folder, foreign, relative, dangling, disk / "e" / "Foo"}) {
        SCOPED_TRACE(p);
        auto back = bring_back(p);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().message(), fmt::format("旧位置不是本程序留下的链接，已拒绝迁回: {}", path_text(p)));
    }
    EXPECT_TRUE(holds_reference(folder));
    EXPECT_TRUE(holds_reference(elsewhere));
    EXPECT_TRUE(holds_reference(kind_target));
    EXPECT_EQ(read_link(foreign), elsewhere);
}

// A link of a move made before the journal (the folder's own name under a
// kind root) is ours too.
TEST_F(MoveBack, ALinkFromBeforeTheJournalIsUndone) {
    const fs::path target = make_source(other / "T" / "Roaming" / "Foo");
    const fs::path link = disk / "Roaming" / "Foo";
    fs::create_directories(link.parent_path());
    make_dir_link(target, link);

    auto back = bring_back(link);

    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(holds_reference(link));
    EXPECT_FALSE(fs::exists(target));
}

// A program that opens a file of the folder after the first in-use check
// (here, once the data has been renamed beside the link) is found by the
// check just before the swap, wherever the data is by then.
TEST_F(MoveBack, AProgramThatCameDuringTheMoveBackIsFoundBeforeTheSwap) {
    for (const auto& [name, kind_root] : std::vector<std::pair<std::string, fs::path>>{
             {"same file system", disk / "T" / "Local"}, {"across file systems", other / "T" / "Local"}}) {
        SCOPED_TRACE(name);
        const fs::path source = make_source(disk / name / "Local" / "Foo");
        fs::create_directories(kind_root);
        ASSERT_TRUE(move_out(source, kind_root));
        const fs::path staging = StagingFolder(source.parent_path(), source).path();
        // Only in what the move back made (a rename) or is about to leave (a copy).
        const fs::path late = kind_root.parent_path() == disk / "T" ? staging : kind_root / "Foo";
        bool begun = false;
        fake.set_pids_using([&](const fs::path& folder) -> Result<std::vector<std::uint32_t>> {
            if (fs::exists(fs::symlink_status(staging))) begun = true;
            if (begun && folder == late) return std::vector<std::uint32_t>{4321};
            return std::vector<std::uint32_t>{};
        });
        fake.set_process_names({{4321, "latecomer"}});

        auto back = bring_back(source);
        fake.set_pids_using({});

        ASSERT_FALSE(back) << "moved back while a program had a file open";
        EXPECT_NE(back.error().message().find("latecomer"), std::string::npos) << back.error().message();
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    }
}

// When the folder cannot be put in the link's place, the link is restored
// and the data is whole at the target again; its record says it is relocated.
TEST_F(MoveBack, AFailedSwapLeavesTheLinkAndTheTarget) {
    struct Case {
        std::string name;
        fs::path kind_root;
    };
    for (const auto& c : std::vector<Case>{{"same file system", disk / "T" / "Local"},
                                           {"across file systems", other / "T" / "Local"}}) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / "Local" / "Foo");
        fs::create_directories(c.kind_root);
        ASSERT_TRUE(move_out(source, c.kind_root));
        const fs::path staging = StagingFolder(source.parent_path(), source).path();
        // The third rename (after target to staging or its refusal, and the
        // link into its backup) puts the returned folder in place: refused.
        fake.fail_nth(Op::rename_entry, 3, ErrorClass::access_denied);

        auto back = bring_back(source);

        ASSERT_FALSE(back);
        EXPECT_TRUE(back.error().message().starts_with("迁回文件夹失败")) << back.error().message();
        EXPECT_TRUE(links_to(source, c.kind_root / "Foo"));
        EXPECT_TRUE(holds_reference(c.kind_root / "Foo"));
        auto record = find_record(source);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->step, JournalStep::done);
        fake.clear_faults();
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
        fs::remove(source);
        remove_record(source);
    }
}

// A copy back fills the old place's disk: without room there it is refused
// before anything is written, and the folder stays relocated.
TEST_F(MoveBack, ACopyBackWithoutRoomAtTheOldPlaceIsRefused) {
    struct Case {
        std::string name;
        fs::path kind_root;
        std::int64_t spare;  // free bytes at the old place beyond what the copy needs
        bool refused;
    };
    const std::vector<Case> cases{
        {"across file systems, one byte short", other / "A" / "Local", -1, true},
        {"across file systems, exactly enough", other / "B" / "Local", 0, false},
        {"same file system: a rename needs no room", disk / "C" / "Local", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = make_source(disk / "Local" / "Foo");
        const fs::path target = c.kind_root / "Foo";
        fs::create_directories(c.kind_root);
        ASSERT_TRUE(move_out(source, c.kind_root));
        const std::uint64_t free = file_bytes(target) + static_cast<std::uint64_t>(c.spare);
        report_free(free);

        auto back = bring_back(source);
        fake.set_volume_info(nullptr);  // the next move out sees the real disk

        if (!c.refused) {
            ASSERT_TRUE(back) << back.error().message();
            EXPECT_TRUE(holds_reference(source));
            expect_no_leftovers(source);
            remove_tree(source);
            continue;
        }
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().message(), fmt::format("目标磁盘空间不足: 需要 {}，可用 {}（{}）。请释放空间，或另选目标根目录",
                                                      format_size(file_bytes(target)), format_size(free),
                                                      path_text(source.parent_path())));
        EXPECT_TRUE(links_to(source, target));
        EXPECT_TRUE(holds_reference(target));
        const StagingFolder staging(source.parent_path(), source);
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.path())));
        EXPECT_FALSE(fs::exists(fs::symlink_status(staging.marker())));
        auto record = find_record(source);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->step, JournalStep::done) << "still listed as relocated";
        fs::remove(source);
        remove_record(source);
    }
}

// When even the way back to the target is refused, the data waits in
// staging under its record, and the next start puts it back.
TEST_F(MoveBack, DataThatCannotReturnToTheTargetIsRecoveredAtTheNextStart) {
    const fs::path source = make_source(disk / "Local" / "Foo");
    const fs::path kind_root = disk / "T" / "Local";
    fs::create_directories(kind_root);
    ASSERT_TRUE(move_out(source, kind_root));
    const fs::path staging = StagingFolder(source.parent_path(), source).path();
    fake.fail_path(Op::rename_entry, staging, ErrorClass::access_denied);

    ASSERT_FALSE(bring_back(source));
    EXPECT_TRUE(holds_reference(staging));
    ASSERT_TRUE(find_record(source));
    fake.clear_faults();

    const auto notes = recover_moves();

    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::rolled_back);
    EXPECT_EQ(recovery_text(notes[0]), fmt::format("已撤回中断的迁回: {}", path_text(source)));
    EXPECT_TRUE(links_to(source, kind_root / "Foo"));
    EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    EXPECT_EQ(find_record(source)->step, JournalStep::done);
}

}  // namespace

}  // namespace qv::test
