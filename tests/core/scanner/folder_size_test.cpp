#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/scanner/scan.h"
#include "scan_fixture.h"
#include "support/deep_tree.h"
#include "support/fault_platform.h"
#include "support/fs_abilities.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The order of the members matters. top is built from dir, and installed refers to fault, so it
// must be constructed after it and destroyed before it.
class FolderSizeTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path top = dir / "top";
    FaultPlatform fault;
    ScopedPlatform installed{fault};
};

TEST_F(FolderSizeTest, SumsRegularFileLengthsAtEveryDepthWithoutFollowingLinks) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_bytes(top / "a.bin", 1000);
    write_file(top / "empty", "");
    write_bytes(top / "x" / "y" / "z" / "deep.bin", 777);
    fs::create_directories(top / "empty_dir");
    // A second name of the same file counts once: a copy that keeps hard links holds it once.
    fs::create_hard_link(top / "a.bin", top / "x" / "hard_link_to_a");
    write_bytes(dir / "outside" / "big.bin", 50'000);
    fs::create_directory_symlink(dir / "outside", top / "x" / "linked_dir");
    fs::create_symlink(dir / "outside" / "big.bin", top / "linked_file");
    fs::create_symlink(dir / "nowhere", top / "dangling");

    EXPECT_EQ(folder_size(top), 1000u + 777u);
}

// Folders are known from the listing; only each file's length is looked up.
TEST_F(FolderSizeTest, LooksUpEachFileOnceAndNoFolderOrFileContents) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) write_bytes(top / std::to_string(i) / std::to_string(j), 10);
    }
    EXPECT_EQ(folder_size(top), 120u);
    EXPECT_EQ(fault.calls(Op::read_link_metadata), 1 + 12);  // the starting folder, then each file
    EXPECT_EQ(fault.calls(Op::read_metadata), 0);
    EXPECT_EQ(fault.calls(Op::open_read), 0);
    // One listing for top and one for each of its four subfolders.
    EXPECT_EQ(fault.calls(Op::list_folder), 5);
}

TEST_F(FolderSizeTest, StartingPointThatIsNoFolder) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_bytes(dir / "file.bin", 321);
    fs::create_directories(top);
    fs::create_directory_symlink(top, dir / "link_to_top");
    write_bytes(top / "inside", 5);

    // A file as the starting point gives its own length. A link gives 0 although its target holds
    // 5 bytes, and a missing path gives 0 rather than an error.
    EXPECT_EQ(folder_size(dir / "file.bin"), 321u);
    EXPECT_EQ(folder_size(dir / "link_to_top"), 0u);
    EXPECT_EQ(folder_size(dir / "missing"), 0u);
}

TEST_F(FolderSizeTest, UnreadableFoldersAreSkippedAndTheWalkGoesOn) {
    write_bytes(top / "kept.bin", 100);
    write_bytes(top / "locked" / "lost.bin", 1000);
    write_bytes(top / "locked" / "below" / "lost_too.bin", 1000);
    write_bytes(top / "open" / "kept_too.bin", 10);
    // Refusing one listing hides everything beneath it, including the folder "below", which leaves
    // 100 + 10.
    fault.fail_path(Op::list_folder, top / "locked", ErrorClass::access_denied);

    EXPECT_EQ(folder_size(top), 110u);
}

TEST_F(FolderSizeTest, WideAndVeryDeepTreesAddUpExactly) {
    std::uint64_t expected = 0;
    for (int i = 0; i < 60; ++i) {
        const auto sub = top / ("w" + std::to_string(i));
        write_bytes(sub / "f", static_cast<std::uint64_t>(i) + 1);
        write_bytes(sub / "s" / "g", 3);
        // The wide part comes to 1830 + 180 = 2010 bytes; the chain below adds 60 times 2, so 2130
        // in all.
        expected += static_cast<std::uint64_t>(i) + 1 + 3;
    }
    // A long chain below a wide top: one stack holds both.
    fs::path deep = top / "deep";
    for (int level = 0; level < 60; ++level) {
        deep /= "d";
        write_bytes(deep / "f", 2);
        expected += 2;
    }
    EXPECT_EQ(folder_size(top), expected);
}

// Listed by name in open folders, a tree deeper than any full path is
// measured to the last byte.
TEST_F(FolderSizeTest, TreesDeeperThanAPathAreMeasuredExactly) {
    QV_NEEDS(can_hold_deep_trees, "room for trees deeper than a full path");
    write_bytes(top / "beside.bin", 7);
    make_deep_tree(top / "deep");
    EXPECT_EQ(folder_size(top), deep_tree_bytes + 7);
    // Deleted explicitly by the real platform, and asserted, so that a deep tree left on the disk
    // fails the test.
    ASSERT_TRUE(system_platform().delete_tree(top / "deep"));
}

}  // namespace
}  // namespace qv::test
