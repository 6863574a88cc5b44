/*
 * Drives the step that swaps a copied folder for a link: the old folder is renamed into a backup,
 * the link is made in its place, and the backup is deleted. Each fixture test starts with the copy
 * already at the target, then plants rename, link or removal errors in the fake platform and calls
 * place_junction. The outcome is judged from the disk, the log, the recorded pauses and the
 * terminated processes, so the order of retries is pinned exactly. The last tests call the helpers
 * for backup names, child folders and link creation directly.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/relocate/links/create_junction.h"
#include "core/relocate/links/place_junction.h"
#include "move_fixture.h"
#include "support/fs_abilities.h"
#include "core/relocate/links/backup_name.h"
#include "core/relocate/links/link_children.h"

namespace qv::test {

using namespace std::chrono_literals;
using Pauses = std::vector<std::chrono::milliseconds>;

// Gives each test a source folder and a finished copy of it on another file system, the state in
// which place_junction takes over.
class JunctionPlace : public MoveFixture {
protected:
    JunctionPlace() {
        source = make_source(disk / "Local" / "Foo");
        target = other / "Local" / "Foo";
        // A recursive copy creates Foo itself but not the folders above it, so the parent has to
        // exist first.
        fs::create_directories(target.parent_path());
        fs::copy(source, target, fs::copy_options::recursive);
    }
    // The name expected when no backup of that second exists yet; a taken name gets a counter, as
    // in Foo.velmora_bak_<time>_1.
    fs::path backup_in(const fs::path& base) const { return base / fmt::format("Foo.velmora_bak_{}", fixed_now); }
    // Makes the given processes appear to hold one file inside the source. Call it before
    // place_junction.
    void give_lock_pids(std::vector<std::uint32_t> pids) {
        write_file(source / "sub" / "lock", "");
        // The reference gets the same extra file, otherwise holds_reference(source) would report a
        // difference after a failed move.
        write_file(reference / "Foo" / "sub" / "lock", "");
        // Only a file named lock has holders, so the pids turn up only if the search goes down
        // into the subfolder and asks about single files.
        fake.set_pids_holding([pids](const fs::path& f) -> Result<std::vector<std::uint32_t>> {
            if (f.filename() == "lock") return pids;
            return std::vector<std::uint32_t>{};
        });
        fake.set_process_names({{1234, "writer"}, {5678, "indexer"}});
    }

    TempDir other = TempDir::on_shm();
    fs::path source;
    fs::path target;
};

TEST_F(JunctionPlace, BacksUpLinksAndRemovesTheBackup) {
    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    EXPECT_TRUE(links_to(source, target));
    EXPECT_TRUE(holds_reference(target));
    EXPECT_TRUE(is_empty_or_missing(backups()));
    const auto backup = backup_in(backups());
    // The whole log is compared, so an extra line or another order fails the test: backup, link,
    // then removal.
    EXPECT_EQ(log_messages(), (std::vector<std::string>{
                                  fmt::format("place_junction backup {} -> {}", path_text(source), path_text(backup)),
                                  fmt::format("junction created {} -> {}", path_text(source), path_text(target)),
                                  fmt::format("remove backup ok {}", path_text(backup)),
                              }));
}

// The old place stands empty from the backup rename to the link: the bulk of
// the copy is on the disk before that rename, so only the last pass is
// flushed in between.
TEST_F(JunctionPlace, TheCopyIsFlushedBeforeTheOldFolderIsRenamedAway) {
    // Minus one means the rename has not been seen; the count is taken at the first rename of the
    // source only, and returning no error lets that rename go ahead.
    int flushes_before_backup = -1;
    fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
        if (from == source && flushes_before_backup < 0) flushes_before_backup = fake.calls(Op::flush_file_system);
        return std::nullopt;
    });

    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    EXPECT_EQ(flushes_before_backup, 1);
    EXPECT_EQ(fake.calls(Op::flush_file_system), 2);  // and once more after the last pass
    EXPECT_TRUE(links_to(source, target));
}

// The system empties its temporary folder at boot, and until the link stands
// the backup is the only copy: backups live in the program's own data folder.
TEST_F(JunctionPlace, BackupsLiveInAPrivateFolderOfTheProgramsOwnDataNotTheTemporaryFolder) {
    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    EXPECT_TRUE(links_to(source, target));
    // The path is spelled out here instead of using backups(), so the test does not depend on that
    // helper for the location.
    EXPECT_TRUE(logged(fmt::format("place_junction backup {} -> {}", path_text(source),
                                   path_text(backup_in(home / "kestrun" / "Velmora" / "backups")))));
    EXPECT_TRUE(is_empty_or_missing(home / "tmp" / "Velmora"));
    // symlink_status does not follow links, so a link standing in for the private folder would
    // fail the check below.
    auto st = fs::symlink_status(backups());
    EXPECT_TRUE(fs::is_directory(st));
    if (keeps_posix_modes()) {  // Windows: the private folder's access list (tests/platform/win32)
        // No permission bit may be left for group or others: mode 0700 passes, 0750 does not.
        EXPECT_EQ(st.permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
}

TEST_F(JunctionPlace, SourceWithoutLastComponentIsInvalid) {
    // A root path has no file name, and the backup is named after that last component.
    auto placed = place_junction("/", target, AutoKill::no);
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message(), "无效的源路径");
}

// Sharing violations, access denied and the other-volume error against the
// rename series: pauses, fallbacks, terminations and the final text.
TEST_F(JunctionPlace, SharingViolationWithoutAutoKillGivesUpAfterThreePauses) {
    // The pids are given in descending order on purpose: the message and the log must list them in
    // ascending order.
    give_lock_pids({5678, 1234});
    const Error busy = windows_error(ErrorClass::sharing_violation);
    // The fault stays on the source path, so every rename away from it fails, however often it is
    // retried.
    fake.fail_path(Op::rename_entry, source, busy);

    auto placed = place_junction(source, target, AutoKill::no);

    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message(),
              fmt::format("备份源目录失败: {}。可能被占用，相关进程 PID: [1234 (writer), 5678 (indexer)]",
                          busy.message()));
    // One series is three tries with a 200 ms pause after each failure, the last one included.
    EXPECT_EQ(fake.sleeps(), (Pauses{200ms, 200ms, 200ms}));
    EXPECT_TRUE(fake.terminated().empty());
    EXPECT_TRUE(holds_reference(source));
    EXPECT_TRUE(logged(fmt::format("backup rename failed source={} backup={} pids=[1234, 5678]", path_text(source),
                                   path_text(backup_in(backups())))));
}

TEST_F(JunctionPlace, SharingViolationWithAutoKillTerminatesThenTriesSeriesC) {
    give_lock_pids({1234, 5678});
    fake.fail_path(Op::rename_entry, source, windows_error(ErrorClass::sharing_violation));

    auto placed = place_junction(source, target, AutoKill::yes);

    ASSERT_FALSE(placed);
    // Three pauses of the first series, 300 ms after the terminations, then three more of series
    // C. A sharing violation does not lead to a try beside the source.
    EXPECT_EQ(fake.sleeps(), (Pauses{200ms, 200ms, 200ms, 300ms, 200ms, 200ms, 200ms}));
    EXPECT_EQ(fake.terminated(), (std::vector<std::uint32_t>{1234, 5678}));
    EXPECT_TRUE(logged("auto_kill before backup rename pids=[1234, 5678]"));
}

TEST_F(JunctionPlace, SeriesCSucceedsAfterTermination) {
    give_lock_pids({42});
    // Only the first three renames fail, which uses up the first series; the fourth is the first
    // try of series C and succeeds, so no pause follows the 300 ms one.
    for (int n = 1; n <= 3; ++n) fake.fail_nth(Op::rename_entry, n, ErrorClass::sharing_violation);

    ASSERT_TRUE(place_junction(source, target, AutoKill::yes));

    EXPECT_EQ(fake.sleeps(), (Pauses{200ms, 200ms, 200ms, 300ms}));
    EXPECT_EQ(fake.terminated(), (std::vector<std::uint32_t>{42}));
    EXPECT_TRUE(links_to(source, target));
    EXPECT_TRUE(is_empty_or_missing(backups()));
}

TEST_F(JunctionPlace, AutoKillWithNoLockingProcessSkipsSeriesC) {
    // With nobody to terminate, waiting again would change nothing: the move ends after the first
    // series, with no 300 ms pause and an empty pid list in the message.
    give_lock_pids({});
    const Error busy = windows_error(ErrorClass::lock_violation);
    fake.fail_path(Op::rename_entry, source, busy);

    auto placed = place_junction(source, target, AutoKill::yes);

    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message(), fmt::format("备份源目录失败: {}。可能被占用，相关进程 PID: []", busy.message()));
    EXPECT_EQ(fake.sleeps(), (Pauses{200ms, 200ms, 200ms}));
    EXPECT_FALSE(logged_starting("auto_kill"));
}

TEST_F(JunctionPlace, AccessDeniedMovesTheBackupBesideTheSource) {
    // The three failures cover the tries against the backups folder, so the fourth rename, to the
    // source's parent, is the first that can succeed.
    for (int n = 1; n <= 3; ++n) fake.fail_nth(Op::rename_entry, n, ErrorClass::access_denied);

    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    const auto beside = backup_in(source.parent_path());
    EXPECT_TRUE(logged(fmt::format("backup permission denied, retry in parent {} -> {}", path_text(source),
                                   path_text(beside))));
    EXPECT_TRUE(logged(fmt::format("remove backup ok {}", path_text(beside))));
    EXPECT_EQ(fake.sleeps(), (Pauses{200ms, 200ms, 200ms}));
    EXPECT_TRUE(links_to(source, target));
    EXPECT_FALSE(fs::exists(beside));
}

TEST_F(JunctionPlace, AccessDeniedEverywhereEndsWithTheLastErrorOfSeriesB) {
    const Error denied = windows_error(ErrorClass::access_denied);
    fake.fail_path(Op::rename_entry, source, denied);

    auto placed = place_junction(source, target, AutoKill::no);

    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().message(),
              fmt::format("备份源目录失败: {}。可能被占用，相关进程 PID: []", denied.message()));
    // Round brackets build a vector of six equal pauses: three from the backups folder and three
    // from the parent.
    EXPECT_EQ(fake.sleeps(), Pauses(6, 200ms));
    // The log names the backup beside the source, the last place tried, not the first one.
    EXPECT_TRUE(logged(fmt::format("backup rename failed source={} backup={} pids=[]", path_text(source),
                                   path_text(backup_in(source.parent_path())))));
}

TEST_F(JunctionPlace, BackupsFolderOnAnotherVolumeFallsBackToTheParentWithoutPause) {
    fake.set_local_app_data(other.path());  // the backups folder on another file system: a real cross-device rename

    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    // A rename across file systems cannot succeed by waiting, so the first such error goes
    // straight to the parent folder.
    EXPECT_TRUE(fake.sleeps().empty());
    // The log is read under the other folder, since the local app data was pointed there.
    EXPECT_TRUE(test::logged(other.path(), fmt::format("backup crosses devices, retry in parent {} -> {}", path_text(source),
                                   path_text(backup_in(source.parent_path())))));
    EXPECT_TRUE(links_to(source, target));
    EXPECT_FALSE(fs::exists(backup_in(source.parent_path())));
}

TEST_F(JunctionPlace, CrossVolumeWithAutoKillTriesSeriesCAgainstTheBackupsFolderFirst) {
    fake.set_local_app_data(other.path());
    give_lock_pids({77});

    ASSERT_TRUE(place_junction(source, target, AutoKill::yes));

    // The first cross-device error costs no pause. Process 77 is then terminated, 300 ms pass, and
    // series C fails three times against the same backups folder, 200 ms each, before the parent
    // folder takes the backup.
    EXPECT_EQ(fake.sleeps(), (Pauses{300ms, 200ms, 200ms, 200ms}));
    EXPECT_EQ(fake.terminated(), (std::vector<std::uint32_t>{77}));
    EXPECT_TRUE(links_to(source, target));
}

TEST_F(JunctionPlace, TwoBackupsInTheSameSecondGetACounterAndAFailedRemovalStillSucceeds) {
    const auto first_backup = backup_in(backups());
    // One file of the first backup cannot be deleted. By then the link stands, so the leftover is
    // only logged and the move still counts as done.
    fake.fail_path(Op::remove_file, first_backup / "a.txt", windows_error(ErrorClass::sharing_violation));

    ASSERT_TRUE(place_junction(source, target, AutoKill::no));
    EXPECT_TRUE(links_to(source, target));
    EXPECT_EQ(read_file(first_backup / "a.txt"), "alpha");
    EXPECT_TRUE(logged_starting(fmt::format("remove backup failed {}: ", path_text(first_backup))));

    // Another folder with the same name, moved at the same fixed time, meets the leftover backup
    // and must not reuse its name.
    auto second = make_source(disk / "Roaming" / "Foo");
    auto second_target = other / "Roaming" / "Foo";
    fs::create_directories(second_target);
    ASSERT_TRUE(place_junction(second, second_target, AutoKill::no));

    const auto second_backup = backups() / fmt::format("Foo.velmora_bak_{}_1", fixed_now);
    EXPECT_TRUE(logged(fmt::format("place_junction backup {} -> {}", path_text(second), path_text(second_backup))));
    EXPECT_TRUE(logged(fmt::format("remove backup ok {}", path_text(second_backup))));
}

TEST_F(JunctionPlace, BackupNamesCountUpAndFallBackToThePlainName) {
    const fs::path base = disk / "names";
    const std::string plain = fmt::format("Foo.velmora_bak_{}", fixed_now);
    // The base folder has not been created yet; a missing folder simply means that the plain name
    // is free.
    EXPECT_EQ(backup_name(base, "Foo", fixed_now), base / plain);
    write_file(base / plain, "");
    write_file(base / (plain + "_1"), "");
    EXPECT_EQ(backup_name(base, "Foo", fixed_now), base / (plain + "_2"));
    // With the plain name and _1 to _999 all taken, the plain name is returned although it exists,
    // so a caller cannot take the result to be free.
    for (int n = 2; n <= 999; ++n) write_file(base / fmt::format("{}_{}", plain, n), "");
    EXPECT_EQ(backup_name(base, "Foo", fixed_now), base / plain);
}

TEST_F(JunctionPlace, SourceThatIsALinkIsRelinkedWithoutBackup) {
    auto old_target = other / "old";
    fs::copy(source, old_target, fs::copy_options::recursive);
    // The source becomes a link to its old data, so there is nothing in it to back up.
    remove_tree(source);
    make_dir_link(old_target, source);

    ASSERT_TRUE(place_junction(source, target, AutoKill::no));

    EXPECT_TRUE(links_to(source, target));
    EXPECT_TRUE(holds_reference(old_target));  // what the old link led to is untouched
    EXPECT_FALSE(fs::exists(backups()) && !fs::is_empty(backups()));
    EXPECT_TRUE(logged(fmt::format("source is symlink, remove and relink {}", path_text(source))));
    EXPECT_FALSE(logged_starting("junction created"));

    // On this road a refused link gives a fixed text without the system's reason, unlike the
    // mklink message of the ordinary road.
    fake.fail_always(Op::create_symlink, ErrorClass::access_denied);
    auto again = place_junction(source, old_target, AutoKill::no);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "创建链接失败");
}

TEST_F(JunctionPlace, FailedLinkPutsTheSourceBack) {
    const Error denied = windows_error(ErrorClass::access_denied);
    // The link is half made, then refused: it must go as a link.
    fake.fail_when(Op::create_symlink, [&](const fs::path& link) -> std::optional<Error> {
        // A real link is left at the old place before the error is returned. It has to be removed
        // before the backup can be renamed back, and without following it, or the files at the
        // target would go.
        make_dir_link(target, link);
        return denied;
    });

    auto placed = place_junction(source, target, AutoKill::no);

    ASSERT_FALSE(placed);
    const std::string mklink = fmt::format("mklink 失败: {}", denied.message());
    EXPECT_EQ(placed.error().message(), mklink);
    EXPECT_TRUE(holds_reference(source));
    EXPECT_TRUE(holds_reference(target));
    EXPECT_TRUE(is_empty_or_missing(backups()));
    EXPECT_TRUE(logged("junction create failed: " + mklink));
}

TEST_F(JunctionPlace, FailedRestoreLeavesTheDataInTheBackup) {
    fake.fail_always(Op::create_symlink, ErrorClass::access_denied);
    const auto backup = backup_in(backups());
    // The fault matches the path being renamed, so moving the source into the backup works and
    // only the way back fails.
    fake.fail_path(Op::rename_entry, backup, windows_error(ErrorClass::sharing_violation));

    auto placed = place_junction(source, target, AutoKill::no);

    ASSERT_FALSE(placed);
    // The restore error replaces the link error, because the user now needs to know where the data
    // is.
    EXPECT_EQ(placed.error().message(),
              fmt::format("恢复源目录失败，数据在 {}: {}", path_text(backup),
                          windows_error(ErrorClass::sharing_violation).message()));
    EXPECT_TRUE(holds_reference(backup));
    // Checked without following links, so a dangling link left at the old place would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
}

TEST_F(JunctionPlace, LinkChildrenCountsSubfoldersAndLinksThoseWithACounterpart) {
    auto parent = disk / "P";
    for (auto c : {"a", "b", "c", "d", "e"}) write_file(parent / c / "f.txt", c);
    write_file(parent / "file.txt", "not a folder");
    // A link to a folder must not count as a subfolder; with the plain file also left out, the
    // count is the five folders a to e.
    make_dir_link(disk / "Local", parent / "link");
    auto counterpart = other / "P";
    for (auto c : {"a", "b"}) write_file(counterpart / c / "f.txt", c);

    auto links = link_children(parent, counterpart, AutoKill::no);

    // Only a and b have a counterpart, so two of the five become links, and c stays a real folder.
    EXPECT_EQ(links.linked, 2u);
    EXPECT_EQ(links.children, 5u);
    EXPECT_TRUE(links_to(parent / "a", counterpart / "a"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(parent / "c")));
    // A parent that does not exist gives zero children rather than an error.
    EXPECT_EQ(link_children(disk / "missing", counterpart, AutoKill::no).children, 0u);
}

TEST(JunctionCreate, MakesALinkToTheTargetAndReportsRefusals) {
    TempDir dir;
    fs::create_directories(dir / "with space" / "target dir");
    const auto link = dir / "with space" / "the link";

    ASSERT_TRUE(create_junction(link, dir / "with space" / "target dir"));
    EXPECT_EQ(read_link(link), dir / "with space" / "target dir");

    // A link that is already there is refused even when it leads to the same target, and it is
    // left as it was.
    auto again = create_junction(link, dir / "with space" / "target dir");
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().message().starts_with("mklink 失败: ")) << again.error().message();
#ifndef _WIN32
    // Error 17 is EEXIST: the system's own reason is kept at the end of the text.
    EXPECT_TRUE(again.error().message().ends_with("(os error 17)")) << again.error().message();
#endif
    EXPECT_EQ(read_link(link), dir / "with space" / "target dir");
}

TEST(JunctionCreate, ARelativeTargetIsResolvedAgainstTheCurrentFolder) {
    TempDir dir;
    fs::create_directories(dir / "AppData" / "Local" / "Foo");
    fs::create_directories(dir / "src");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the first ASSERT,
    // which would leave the test early on failure.
    fs::current_path(dir.path());
    auto made = create_junction(dir / "src" / "Foo", fs::path("AppData") / "Local" / "Foo");
    fs::current_path(before);

    ASSERT_TRUE(made);
    // The stored target must be absolute. A relative one would be looked up from the link's own
    // folder, as src/AppData/Local/Foo, which does not exist.
    EXPECT_EQ(read_link(dir / "src" / "Foo"), dir / "AppData" / "Local" / "Foo");
    EXPECT_TRUE(fs::is_directory(dir / "src" / "Foo"));
}

}  // namespace qv::test
