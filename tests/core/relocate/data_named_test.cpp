// At every moment a folder's data is at its old place, at its target behind
// a standing link, or named by a record the user is shown: a program that
// makes its folder again during the swap, a link that reads back wrong, or
// a link that cannot be made at the next start never leaves it only in the
// backups folder, and a move ends "moved" only when health would say so.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_record.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/health/relocated_list.h"
#include "move_fixture.h"
#include "support/move_wrappers.h"
#include "core/relocate/health/folder_health.h"

namespace qv::test {

namespace {

class DataNamed : public MoveFixture {
protected:
    fs::path source() const { return disk / "Local" / "Foo"; }
    fs::path kind_root() const { return other / "Local"; }
    fs::path target() const { return kind_root() / "Foo"; }
    fs::path aside() const { return disk / "Local" / fmt::format("Foo.velmora_new_{}", fixed_now); }
    Result<MoveRoad> move() {
        auto [tx, rx] = make_channel<WorkerEvent>();
        return relocate_folder(source(), kind_root(), tx, make_pause_flag(), 1, AutoKill::no);
    }
    std::vector<RelocatedFolder> listed() const { return list_relocated(); }

    TempDir other = TempDir::on_shm();
};

// npm runs `mkdir -p` on its folder and keeps a log open there while the
// link goes in: the link is refused, and the newcomer will not move aside.
TEST_F(DataNamed, AFolderMadeAgainDuringTheSwapKeepsTheBackupNamedUntilTheNextStartPutsItBack) {
    make_source(source());
    fake.fail_when(Op::create_symlink, [&](const fs::path& link) -> std::optional<Error> {
        if (link != source()) return std::nullopt;
        write_file(source() / "npm.log", "written by the program");
        return Error::os(EEXIST, ErrorClass::other, "File exists");
    });
    fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
        if (from != source() || !fs::exists(source() / "npm.log")) return std::nullopt;
        return windows_error(ErrorClass::sharing_violation);
    });
    ASSERT_FALSE(move());

    // The original is in the backup, and the record says so.
    const auto record = find_record(source());
    ASSERT_TRUE(record);
    ASSERT_FALSE(record->backup.empty());
    EXPECT_TRUE(holds_reference(record->backup));
    const auto shown = listed();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].health, FolderHealth::interrupted);
    EXPECT_EQ(shown[0].backup, record->backup);
    EXPECT_NE(health_text(shown[0].health, shown[0].link, shown[0].target, shown[0].backup).find(path_text(record->backup)),
              std::string::npos);
    // Moving again would mirror the newcomer over the user's copy: refused.
    auto again = move();
    ASSERT_FALSE(again);
    EXPECT_TRUE(holds_reference(target()));

    // The next start, the program gone: the newcomer aside, the original home.
    fake.clear_faults();
    const auto notes = recover_moves();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::rolled_back);
    EXPECT_TRUE(holds_reference(source()));
    EXPECT_EQ(read_file(aside() / "npm.log"), "written by the program");
    EXPECT_TRUE(is_empty_or_missing(backups()));
    EXPECT_NE(recovery_text(notes[0]).find(path_text(aside())), std::string::npos) << recovery_text(notes[0]);
}

// A system layer whose read-back of the link returns nothing useful: health
// would disown such a link, so the move does too, before the old copy goes.
TEST_F(DataNamed, AMoveEndsOnlyWithALinkThatHealthWouldCallHealthy) {
    for (const fs::path& kind_root : {kind_root(), disk / "T" / "Local"}) {  // staged copy, rename
        SCOPED_TRACE(path_text(kind_root));
        make_source(source());
        fake.fail_path(Op::read_link, source(), windows_error(ErrorClass::access_denied));
        auto [tx, rx] = make_channel<WorkerEvent>();
        auto moved = relocate_folder(source(), kind_root, tx, make_pause_flag(), 1, AutoKill::no);
        fake.clear_faults();
        ASSERT_FALSE(moved);
        // The old folder stands (its subfolders may be linked one by one, as
        // when any root link fails); every file reads as before.
        EXPECT_FALSE(is_link(source()));
        EXPECT_EQ(read_file(source() / "a.txt"), "alpha");
        EXPECT_EQ(read_file(source() / "sub" / "deep" / "c.txt"), "gamma");
        EXPECT_TRUE(is_empty_or_missing(backups()));
        for (const auto& f : listed()) EXPECT_NE(f.health, FolderHealth::healthy) << path_text(f.link);
        remove_tree(source());
        remove_tree(kind_root);
        remove_record(source());
    }
}

// The link cannot be made at the next start (on Windows, say, the command
// processor blocked by policy): the whole backup comes home, each time.
TEST_F(DataNamed, ALinkThatCannotBeMadeAtTheNextStartBringsTheBackupHome) {
    fs::create_directories(source().parent_path());
    make_source(target());
    const fs::path backup = backups() / "Foo.velmora_bak_1";
    make_source(backup);
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::swapping, .source = source(),
                             .target = target(), .staging = {}, .backup = backup, .stamp = 0, .renamed = false,
                             .target_id = folder_identity(target())}));
    fake.fail_path(Op::create_symlink, source(), windows_error(ErrorClass::access_denied));
    const auto notes = recover_moves();
    fake.clear_faults();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::rolled_back);
    EXPECT_TRUE(holds_reference(source()));
    EXPECT_FALSE(fs::exists(backup));
    const auto record = find_record(source());
    ASSERT_TRUE(record) << "the complete copy stays this folder's own";
    EXPECT_EQ(record->step, JournalStep::copied);
    EXPECT_TRUE(recover_moves().empty()) << "nothing is repeated at the next start";
}

// The backup path holds a folder the move did not rename there: it is
// neither put at the old place nor deleted, and the record stays.
TEST_F(DataNamed, AFolderAtTheBackupPathThatTheMoveDidNotPutThereIsLeftAlone) {
    fs::create_directories(source().parent_path());
    make_source(target());
    const fs::path backup = backups() / "Foo.velmora_bak_1";
    write_file(backup / "not-the-users.txt", "someone else's");
    auto renamed = folder_identity(backup);
    ASSERT_TRUE(renamed);
    renamed->born += 1;  // the folder the move renamed there was another one
    for (const JournalStep step : {JournalStep::backing_up, JournalStep::done}) {
        SCOPED_TRACE(step_text(step));
        const bool done = step == JournalStep::done;
        if (done) make_dir_link(target(), source());
        ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = step, .source = source(),
                                 .target = target(), .staging = {}, .backup = backup, .stamp = 0, .renamed = false,
                                 .target_id = folder_identity(target()), .backup_id = renamed}));
        (void)recover_moves();
        EXPECT_EQ(read_file(backup / "not-the-users.txt"), "someone else's");
        EXPECT_EQ(is_link(source()), done) << "nothing put at the old place";
        EXPECT_TRUE(holds_reference(target()));
        remove_record(source());
    }
}

// Stopped between setting the newcomer aside and putting the backup back
// (here the rename back fails; a kill leaves the same): the folder set aside
// is named by the record, and told at the next starts.
TEST_F(DataNamed, AFolderSetAsideOnTheWayHomeIsNamedUntilTheBackupIsBack) {
    make_source(target());
    const fs::path backup = backups() / "Foo.velmora_bak_1";
    make_source(backup);
    write_file(source() / "npm.log", "written by the program");
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::swapping, .source = source(),
                             .target = target(), .staging = {}, .backup = backup, .stamp = 0, .renamed = false,
                             .target_id = folder_identity(target())}));
    fake.fail_path(Op::rename_entry, backup, windows_error(ErrorClass::sharing_violation));
    const auto first = recover_moves();
    fake.clear_faults();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].outcome, RecoveryOutcome::failed);
    const auto record = find_record(source());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->aside, aside());
    EXPECT_EQ(read_file(aside() / "npm.log"), "written by the program");

    const auto second = recover_moves();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].outcome, RecoveryOutcome::set_aside);
    EXPECT_EQ(second[0].folder, aside());
    // The copy was complete: the move is finished, its link in the newcomer's place.
    EXPECT_EQ(second[1].outcome, RecoveryOutcome::finished);
    EXPECT_TRUE(links_to(source(), target()));
    EXPECT_TRUE(holds_reference(target()));
    EXPECT_EQ(read_file(aside() / "npm.log"), "written by the program");
    // Told once more now that the link stands, then forgotten.
    EXPECT_EQ(recover_moves().size(), 1u);
    EXPECT_TRUE(recover_moves().empty());
}

}  // namespace

}  // namespace qv::test
