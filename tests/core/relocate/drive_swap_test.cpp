// Another drive where a folder was moved to: a file system mounted over the
// one that holds the target (as a removable drive swapped at one mount
// point), with a folder at the same path. Two tmpfs mounted one after the
// other give the same device and inode numbers, so only what the file
// system says of itself tells them apart. Nothing may be linked to the other
// drive's folder, deleted in it or called healthy; once the real drive is
// back, everything goes on.

#include <gtest/gtest.h>

#include <optional>

#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/health/relocated_list.h"
#include "move_fixture.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

class DriveSwap : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        real.emplace(point(), "real", "size=8m");
        if (!real->mounted) GTEST_SKIP() << "mounting a file system needs root";
        fs::create_directories(kind_root());
        make_data_tree(theirs / "Foo");
        write_file(theirs / "Foo" / "theirs.txt", "another drive's data");
    }

    fs::path point() const { return far / "usb"; }
    fs::path kind_root() const { return point() / "AppData" / "Local"; }
    fs::path source() const { return disk / "Local" / "Foo"; }
    fs::path target() const { return kind_root() / "Foo"; }

    void move_out() {
        make_source(source());
        auto [tx, rx] = make_channel<WorkerEvent>();
        ASSERT_TRUE(relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no));
        ASSERT_TRUE(holds_reference(target()));
    }
    // The other drive, mounted over the real one, with a folder at the target's path.
    void swap_drives() {
        other.emplace(point(), "other", "size=8m");
        ASSERT_TRUE(other->mounted);
        fs::create_directories(kind_root());
        fs::copy(theirs / "Foo", target(), fs::copy_options::recursive);
    }
    void reconnect_real_drive() { other.reset(); }
    bool others_folder_untouched() const { return same_tree(theirs / "Foo", target()); }
    Result<MoveOutcome> bring_back() {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        return move_back(source(), CopySettings{tx, pause, 1, AutoKill::no, cancel});
    }
    FolderHealth health_now() const {
        for (const auto& f : list_relocated())
            if (f.link == source()) return f.health;
        ADD_FAILURE() << "not listed";
        return FolderHealth::healthy;
    }

    TempDir far;
    TempDir theirs;  // what the other drive holds
    std::optional<TmpfsMount> real;
    std::optional<TmpfsMount> other;  // declared last: taken down first
};

TEST_F(DriveSwap, AFinishedMoveIsNeitherHealthyNorMovedBackNorRepairedOnAnotherDrive) {
    move_out();
    swap_drives();

    EXPECT_EQ(health_now(), FolderHealth::other_drive);
    auto back = bring_back();
    ASSERT_FALSE(back);
    EXPECT_NE(back.error().message().find("不是 Foo 迁移时所用的磁盘"), std::string::npos) << back.error().message();
    EXPECT_FALSE(repair_link(source()));
    auto [tx, rx] = make_channel<WorkerEvent>();
    EXPECT_FALSE(relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no)) << "nor moved again onto it";
    EXPECT_TRUE(others_folder_untouched());
    EXPECT_TRUE(links_to(source(), target())) << "the link stays for the real drive";

    reconnect_real_drive();
    EXPECT_EQ(health_now(), FolderHealth::healthy);
    ASSERT_TRUE(bring_back());
    EXPECT_TRUE(holds_reference(source()));
    EXPECT_FALSE(fs::exists(target())) << "the real drive's copy goes once the folder is home";
}

// The drive is swapped while the move back runs (here as its link goes into
// the backup, before the last pass): the other drive's folder must not come
// home in the user's place, nor the real copy be listed for deletion.
TEST_F(DriveSwap, ADriveSwappedDuringAMoveBackNeverComesHome) {
    move_out();
    fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
        if (from == source() && !other) swap_drives();
        return std::nullopt;
    });
    auto back = bring_back();
    fake.clear_faults();
    ASSERT_FALSE(back);
    EXPECT_NE(back.error().message().find("不是 Foo 迁移时所用的磁盘"), std::string::npos) << back.error().message();
    EXPECT_TRUE(links_to(source(), target())) << "the link is put back";
    EXPECT_TRUE(others_folder_untouched());
    EXPECT_TRUE(kept_copies().empty());

    reconnect_real_drive();
    EXPECT_TRUE(holds_reference(target()));
    EXPECT_EQ(health_now(), FolderHealth::healthy);
    ASSERT_TRUE(bring_back());
    EXPECT_TRUE(holds_reference(source()));
}

// Swapped while a move runs, as the old folder goes into its backup (before
// the last pass): nothing is mirrored onto the other drive's folder, no
// subfolder is linked into it, and the old folder comes back whole.
TEST_F(DriveSwap, ADriveSwappedBeforeTheLastPassIsNeitherMirroredOntoNorLinkedInto) {
    make_source(source());
    int renames = 0;  // the first is the rename road's try, the second the backup
    fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
        if (from == source() && ++renames == 2) swap_drives();
        return std::nullopt;
    });
    auto [tx, rx] = make_channel<WorkerEvent>();
    auto moved = relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no);
    fake.clear_faults();
    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().message().find("不是 Foo 迁移时所用的磁盘"), std::string::npos) << moved.error().message();
    EXPECT_TRUE(others_folder_untouched());
    EXPECT_TRUE(holds_reference(source())) << "the old folder is back, none of its subfolders linked";
    for (const auto& e : fs::recursive_directory_iterator(source())) EXPECT_FALSE(e.is_symlink()) << e.path();

    reconnect_real_drive();
    EXPECT_TRUE(holds_reference(target())) << "the copy on the real drive stays, recorded";
    auto again = relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(*again, MoveRoad::incremental);
    EXPECT_EQ(health_now(), FolderHealth::healthy);
}

// A move back stopped with the link in place: the folder is still listed by
// its record, and judged by identity, not as a link of the right shape.
TEST_F(DriveSwap, AStoppedMoveBackIsListedByItsRecordNotByItsLinksPath) {
    move_out();
    auto record = find_record(source());
    ASSERT_TRUE(record);
    record->direction = JournalDirection::back;
    record->step = JournalStep::copying;
    ASSERT_TRUE(save_record(*record));
    swap_drives();
    EXPECT_EQ(health_now(), FolderHealth::other_drive);
    reconnect_real_drive();
    EXPECT_EQ(health_now(), FolderHealth::healthy);
}

// Two copies a move back could not delete, at one path on two drives: both
// stay listed, each deleted only from its own drive.
TEST_F(DriveSwap, KeptCopiesAtOnePathOnTwoDrivesAreListedApart) {
    fs::copy(reference / "Foo", target(), fs::copy_options::recursive);
    ASSERT_TRUE(remember_kept_copy({source(), target()}));
    swap_drives();
    ASSERT_TRUE(remember_kept_copy({source(), target()}));
    EXPECT_EQ(kept_copies().size(), 2u);
    EXPECT_EQ(drop_kept_copies().size(), 1u) << "the real drive's copy waits for its drive";
    EXPECT_FALSE(fs::exists(target()));
    reconnect_real_drive();
    EXPECT_TRUE(drop_kept_copies().empty());
    EXPECT_FALSE(fs::exists(target()));
    EXPECT_TRUE(kept_copies().empty());
}

TEST_F(DriveSwap, RecoveryLinksNothingToAnotherDriveAndBringsTheBackupHome) {
    // A move killed between the backup rename and the link: the complete
    // copy on the real drive, the original in the backup, nothing at the old place.
    fs::copy(reference / "Foo", target(), fs::copy_options::recursive);
    const fs::path backup = backups() / "Foo.velmora_bak_1";
    make_source(backup);
    fs::create_directories(source().parent_path());
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::swapping, .source = source(),
                             .target = target(), .staging = {}, .backup = backup, .stamp = 0, .renamed = false,
                             .target_id = folder_identity(target())}));
    swap_drives();

    const auto notes = recover_moves();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::rolled_back);
    EXPECT_NE(recovery_text(notes[0]).find("不是 Foo 迁移时所用的磁盘"), std::string::npos) << recovery_text(notes[0]);
    EXPECT_TRUE(holds_reference(source()));
    EXPECT_FALSE(is_link(source()));
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_TRUE(others_folder_untouched());

    // The copy on the real drive stays this folder's own: the next move resumes it.
    reconnect_real_drive();
    auto record = find_record(source());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->step, JournalStep::copied);
    EXPECT_TRUE(is_recorded_folder(record->target_id, target()));
    auto [tx, rx] = make_channel<WorkerEvent>();
    auto road = relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no);
    ASSERT_TRUE(road) << road.error().message();
    EXPECT_EQ(*road, MoveRoad::incremental);
    EXPECT_TRUE(holds_reference(target()));
    EXPECT_EQ(health_now(), FolderHealth::healthy);
}

TEST_F(DriveSwap, AMoveBackFinishedAtTheNextStartDeletesOnlyTheRealDrivesCopy) {
    move_out();
    // The move back was killed once the folder stood at its old place again,
    // before the target copy went.
    const auto done = find_record(source());
    ASSERT_TRUE(done && done->target_id);
    fs::remove(source());
    fs::copy(target(), source(), fs::copy_options::recursive);
    ASSERT_TRUE(save_record({.direction = JournalDirection::back, .step = JournalStep::dropping, .source = source(),
                             .target = target(), .staging = {}, .backup = {}, .stamp = 0, .renamed = false,
                             .target_id = done->target_id}));
    swap_drives();

    const auto notes = recover_moves();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::finished);
    EXPECT_TRUE(holds_reference(source()));
    EXPECT_TRUE(others_folder_untouched());
    // Each start leaves the other drive's folder alone while it is there.
    (void)recover_moves();
    EXPECT_TRUE(others_folder_untouched());
    ASSERT_EQ(kept_copies().size(), 1u) << "the real copy stays listed until its drive is back";

    reconnect_real_drive();
    ASSERT_TRUE(fs::exists(target()));
    EXPECT_TRUE(recover_moves().empty());
    EXPECT_FALSE(fs::exists(target())) << "deleted once it is the real drive's again";
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_TRUE(holds_reference(source()));
}

// The same through the platform seam, where no file system can be mounted
// (Windows, or a test run without root): the volume serial and file id the
// system reports at the target's letter are another drive's.
class DriveSwapSeam : public MoveFixture {
protected:
    TempDir other = TempDir::on_shm();
};

TEST_F(DriveSwapSeam, AnotherVolumeAtTheTargetsLetterIsAnotherDrive) {
    const fs::path source = make_source(disk / "Local" / "Foo");
    const fs::path kind_root = other / "AppData" / "Local";
    const fs::path target = kind_root / "Foo";
    auto [tx, rx] = make_channel<WorkerEvent>();
    auto moved = relocate_folder(source, kind_root, tx, make_pause_flag(), 1, AutoKill::no);
    ASSERT_TRUE(moved) << moved.error().message();
    auto real = folder_identity(target);
    ASSERT_TRUE(real);
    EntryId theirs = *real;
    theirs.volume = real->volume + 1;
    theirs.inode_high = real->inode_high + 1;
    fake.report_entry_id(target, theirs);

    const auto listed = list_relocated();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].health, FolderHealth::other_drive);
    const PauseFlag pause = make_pause_flag();
    const CancelFlag cancel = make_cancel_flag();
    EXPECT_FALSE(move_back(source, CopySettings{tx, pause, 1, AutoKill::no, cancel}));
    EXPECT_FALSE(repair_link(source));
    EXPECT_TRUE(holds_reference(target)) << "nothing deleted at the target";

    // The same drive plugged in again at another device number (another
    // /dev/sdX, another Windows device): its own id says it is the same one.
    EntryId replugged = *real;
    replugged.device += 1;
    fake.report_entry_id(target, replugged);
    if (real->volume != 0) {
        EXPECT_EQ(list_relocated()[0].health, FolderHealth::healthy);
    }
    fake.report_entry_id(target, *real);
    EXPECT_EQ(list_relocated()[0].health, FolderHealth::healthy);
}

}  // namespace

}  // namespace qv::test
