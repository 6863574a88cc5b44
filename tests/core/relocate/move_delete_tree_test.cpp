/*
 * Builds real trees below the fixture's disk folder, runs delete_tree_parallel on them and checks
 * both sides: what had to go, and what had to stay. Folders that links point to are made with
 * make_source, so comparing them with the fixture's reference tree shows any loss in them. Where a
 * refusal or a change in mid-deletion is needed, a hook on the fixture's fake platform supplies
 * it. The last test runs the platform's own delete_tree through the same steps.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/copy/delete_tree_parallel.h"
#include "move_fixture.h"

namespace qv::test {

class MoveDeleteTree : public MoveFixture {};

TEST_F(MoveDeleteTree, RemovesAWideAndDeepTreeButNeverFollowsLinks) {
    const auto outside = make_source(disk / "outside");
    const auto doomed = disk / "doomed";
    // 560 files in 8 sibling folders make the width; the chain a/b/c/d/e makes the depth.
    for (int d = 0; d < 8; ++d)
        for (int f = 0; f < 70; ++f) write_file(doomed / fmt::format("d{}", d) / fmt::format("f{}", f), "x");
    write_file(doomed / "a" / "b" / "c" / "d" / "e" / "deep.txt", "deep");
    make_dir_link(outside, doomed / "a" / "link-to-folder");
    make_file_link(outside / "a.txt", doomed / "link-to-file");
    make_file_link(disk / "nowhere", doomed / "dangling");

    ASSERT_TRUE(delete_tree_parallel(doomed));

    // symlink_status looks at the entry itself; a plain exists would follow a link and report a
    // dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(doomed)));
    EXPECT_TRUE(same_tree(reference / "Foo", outside));
}

// A mount inside the tree (or at its top) is another file system's data:
// left whole, its folder's rights untouched, and the deletion reports it.
TEST_F(MoveDeleteTree, AFileSystemMountedInsideIsNeverEmptied) {
    // The empty path makes the second round mount over the top of the tree itself, hiding the
    // a/f.txt written just before.
    for (const fs::path& inner : {fs::path("a") / "mnt", fs::path()}) {
        SCOPED_TRACE(inner.string());
        const auto doomed = disk / "doomed";
        write_file(doomed / "a" / "f.txt", "x");
        const TmpfsMount mount(doomed / inner);
        if (!mount.mounted) GTEST_SKIP() << "mounting needs root";
        write_file(mount.point / "keep.txt", "kept");
        // Without the owner's write bit, a deletion that opened this folder to its owner before
        // noticing the mount would show in the permissions compared below.
        fs::permissions(mount.point, fs::perms::owner_read | fs::perms::owner_exec);

        EXPECT_FALSE(delete_tree_parallel(doomed));

        EXPECT_EQ(read_file(mount.point / "keep.txt"), "kept");
        EXPECT_EQ(fs::status(mount.point).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_exec);
    }
}

TEST_F(MoveDeleteTree, ALinkGivenAsTheTreeIsRemovedAlone) {
    const auto outside = make_source(disk / "outside");
    make_dir_link(outside, disk / "link");
    ASSERT_TRUE(delete_tree_parallel(disk / "link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(disk / "link")));
    EXPECT_TRUE(same_tree(reference / "Foo", outside));
}

TEST_F(MoveDeleteTree, GoesOnPastAFailureAndKeepsOnlyWhatRefused) {
    const auto doomed = make_source(disk / "doomed");
    const Error busy = windows_error(ErrorClass::sharing_violation);
    // The refused file keeps sub/deep and sub from being empty, so both must stay with it, while
    // their siblings still go.
    fake.fail_path(Op::remove_file, doomed / "sub" / "deep" / "c.txt", busy);

    auto removed = delete_tree_parallel(doomed);

    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message(), path_text(doomed / "sub" / "deep" / "c.txt") + ": " + busy.message())
        << "names what stayed";
    // The outer error adds the path to the text; the system's code is read from the innermost one.
    EXPECT_EQ(removed.error().innermost().os_code(), busy.os_code());
    EXPECT_EQ(read_file(doomed / "sub" / "deep" / "c.txt"), "gamma");
    EXPECT_FALSE(fs::exists(doomed / "a.txt"));
    EXPECT_FALSE(fs::exists(doomed / "sub" / "big.bin"));
    EXPECT_FALSE(fs::exists(doomed / "hollow"));

    // A tree that does not exist is reported as a failure, not as a deletion with nothing to do.
    auto missing = delete_tree_parallel(disk / "never-there");
    EXPECT_FALSE(missing);
}

// A folder swapped for a link after the listing is never followed: what the
// link points to stays whole.
TEST_F(MoveDeleteTree, FolderSwappedForALinkIsNotFollowed) {
    const auto outside = make_source(disk / "outside");
    const auto doomed = make_source(disk / "doomed");
    bool swapped = false;
    fake.fail_when(Op::open_folder, [&](const fs::path& p) -> std::optional<Error> {
        // The swap happens just before the real open, which then meets the link because the hook
        // returns no error. The flag limits it to once: a second rename would try to put the link
        // over the folder already moved away.
        if (p == doomed / "sub" && !swapped) {
            swapped = true;
            fs::rename(doomed / "sub", disk / "moved-away");
            make_dir_link(outside, doomed / "sub");
        }
        return std::nullopt;
    });
    (void)delete_tree_parallel(doomed);
    // If the hook never ran, the outside folder would be whole anyway and the test would prove
    // nothing.
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(holds_reference(outside));
}

// A copy of read-only folders (made by this program, so its own) goes whole:
// each folder is opened to its owner on the way down. Shown for a user
// without root's rights, who would otherwise be refused.
TEST_F(MoveDeleteTree, ReadOnlyFoldersOfAnOwnCopyAreRemoved) {
    const std::vector<std::pair<const char*, std::function<Status(const fs::path&)>>> deleters = {
        {"parallel", [](const fs::path& p) { return delete_tree_parallel(p); }},
        {"platform", [](const fs::path& p) { return platform().delete_tree(p); }},
    };
    for (const auto& [what, remove] : deleters) {
        const auto doomed = disk / what;
        write_file(doomed / "sealed" / "f.txt", "f");
        write_file(doomed / "sealed" / "closed" / "g.txt", "g");
        // With no rights at all this folder cannot even be listed, while its two parents can be
        // listed but lose no entries until their owner may write.
        fs::permissions(doomed / "sealed" / "closed", fs::perms::none);
        fs::permissions(doomed / "sealed", static_cast<fs::perms>(0555));
        fs::permissions(doomed, static_cast<fs::perms>(0500));
        EXPECT_TRUE(remove(doomed)) << what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(doomed))) << what;
    }
}

}  // namespace qv::test
