// Awkward trees: entries swapped after the listing, earlier copies in the
// way, holes, pipes, and trees deeper than a path can name. Every case runs
// with one, two and eight workers and must end the same way.

#include <fmt/format.h>

#include "core/folder.h"
#include "core/copy/copy.h"
#include "core/copy/delete_tree_parallel.h"
#include "copy_fixture.h"
#include "support/deep_tree.h"
#include "support/fs_abilities.h"
#include "support/param_names.h"

namespace qv::test {
namespace {

class WorkersTest : public CopyTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    Status copy(const fs::path& from, const fs::path& to) { return copy_dir_all(from, to, events, pause, GetParam()); }
    // Does `act` once, when the copy first opens `path` (after the listing).
    void on_open(const fs::path& path, std::function<void()> act) {
        auto done = std::make_shared<bool>(false);
        fake.fail_when(Op::open_read, [path, act = std::move(act), done](const fs::path& p) -> std::optional<Error> {
            if (p == path && !*done) {
                *done = true;
                act();
            }
            return std::nullopt;
        });
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, WorkersTest, ::testing::Values(1, 2, 8), workers_name);

struct SwapCase {
    const char* what;
    std::function<void(const fs::path& file, const fs::path& outside)> swap;
    const char* cause;  // innermost message
};

// A file swapped after the listing is neither read through a link nor
// waited on as a pipe: the copy fails on it, and nothing from outside the
// tree is copied in.
TEST_P(WorkersTest, FileSwappedAfterTheListingIsNeverFollowed) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    QV_NEEDS(can_make_special_files, "named pipes in folders");
    const std::vector<SwapCase> cases = {
        {"link", [](const fs::path& f, const fs::path& out) { fs::remove(f), fs::create_symlink(out, f); },
         "Too many levels of symbolic links (os error 40)"},
        {"pipe", [](const fs::path& f, const fs::path&) { fs::remove(f), make_pipe(f, 0644); },
         "not a regular file (a pipe, socket or device)"},
    };
    for (const auto& c : cases) {
        const fs::path src = disk / c.what / "src", dst = disk / c.what / "dst", out = disk / c.what / "secret";
        write_file(out, "outside the tree");
        write_file(src / "a.txt", "listed");
        write_file(src / "sub" / "b.txt", "b");
        on_open(src / "a.txt", [&] { c.swap(src / "a.txt", out); });
        auto copied = copy(src, dst);
        ASSERT_FALSE(copied) << c.what;
        EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(src / "a.txt"))) << c.what;
        EXPECT_EQ(copied.error().innermost().message(), c.cause) << c.what;
        EXPECT_NE(read_file(dst / "a.txt"), "outside the tree") << c.what;
        fake.clear_faults();
    }
}

// The workers reach a file of a folder of few files by name below the top
// folders: a folder swapped for a link on the way is refused. A folder of
// many files (and the sequential copy) lends its open pair: the file is read
// where it was listed. Never through the link.
TEST_P(WorkersTest, FolderSwappedForALinkIsNeverFollowed) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    write_file(disk / "outside" / "f.txt", "outside the tree");
    for (int files : {1, 20}) {
        const fs::path src = disk / fmt::format("src{}", files), dst = disk / fmt::format("dst{}", files);
        write_file(src / "d" / "f.txt", "listed");
        for (int i = 1; i < files; ++i) write_file(src / "d" / fmt::format("g{:02}", i), "g");
        on_open(src / "d" / "f.txt", [&] {
            fs::rename(src / "d", src / "moved");
            fs::create_symlink(disk / "outside", src / "d");
        });
        auto copied = copy(src, dst);
        if (copied) EXPECT_EQ(read_file(dst / "d" / "f.txt"), "listed") << files;
        else EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(src / "d" / "f.txt"))) << files;
        EXPECT_FALSE(fs::exists(dst / "d" / "f.txt") && read_file(dst / "d" / "f.txt") != "listed") << files;
        fake.clear_faults();
    }
}

// What an earlier copy left where the source now has something else.
struct InTheWayCase {
    const char* what;
    std::function<void(const fs::path& src, const fs::path& dst)> make;
    bool copies;               // else fails
    const char* message;       // on failure; {} the source path, {} the destination path
    bool (*possible)() = [] { return true; };  // what the file system must hold for it
};

TEST_P(WorkersTest, EarlierCopyInTheWay) {
    const std::vector<InTheWayCase> cases = {
        {"file where a link goes",
         [](const fs::path& s, const fs::path& d) { fs::create_symlink("t", s / "e"), write_file(d / "e", "old"); },
         true, "", can_make_symlinks},
        {"empty folder where a link goes",
         [](const fs::path& s, const fs::path& d) { fs::create_symlink("t", s / "e"), fs::create_directories(d / "e"); },
         true, "", can_make_symlinks},
        {"folder with files where a link goes",
         [](const fs::path& s, const fs::path& d) { fs::create_symlink("t", s / "e"), write_file(d / "e" / "x", "x"); },
         false, "复制失败: {}（目标位置已有文件夹: {}）", can_make_symlinks},
        {"pipe where a file goes",
         [](const fs::path& s, const fs::path& d) { write_file(s / "e", "new"), make_pipe(d / "e", 0644); },
         true, "", can_make_special_files},
        {"file where a pipe goes",
         [](const fs::path& s, const fs::path& d) { make_pipe(s / "e", 0640), write_file(d / "e", "old"); },
         true, "", can_make_special_files},
        {"file where a folder goes",
         [](const fs::path& s, const fs::path& d) { fs::create_directories(s / "e" / "h"), write_file(d / "e", "old"); },
         false, "复制失败: {}（目标位置已有文件: {}）"},
    };
    std::string not_here;
    for (const auto& c : cases) {
        if (!c.possible()) {
            not_here += fmt::format(" [{}]", c.what);
            continue;
        }
        const fs::path src = disk / c.what / "src", dst = disk / c.what / "dst";
        fs::create_directories(src);
        fs::create_directories(dst);
        write_file(src / "other.txt", "o");
        c.make(src, dst);
        auto copied = copy(src, dst);
        if (c.copies) {
            ASSERT_TRUE(copied) << c.what << ": " << copied.error().message();
            EXPECT_TRUE(same_tree(src, dst)) << c.what;
            EXPECT_EQ(fs::symlink_status(dst / "e").type(), fs::symlink_status(src / "e").type()) << c.what;
        } else {
            ASSERT_FALSE(copied) << c.what;
            EXPECT_EQ(copied.error().message(),
                      fmt::format(fmt::runtime(c.message), path_text(src / "e"), path_text(dst / "e")))
                << c.what;
        }
    }
    if (!not_here.empty()) GTEST_SKIP() << "this file system has no links or pipes for" << not_here;
}

// One unreadable file among many: whichever worker meets it, and however
// full the queue is when the others stop, its error is the one reported.
TEST_P(WorkersTest, TheFirstRealErrorIsReported) {
    for (int i = 0; i < 3000; ++i) write_file(disk / "src" / fmt::format("d{}", i % 5) / fmt::format("f{:04}", i), "x");
    const fs::path bad = disk / "src" / "d0" / "f0005";
    fake.fail_path(Op::open_read, bad, Error::os(13, ErrorClass::other, "Permission denied"));
    auto copied = copy(disk / "src", disk / "dst");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), fmt::format("复制文件失败: {}", path_text(bad)));
}

// Pipes are made anew with their mode; sockets and devices are left out and counted.
TEST_P(WorkersTest, PipesAreRecreatedAndSocketsCounted) {
    QV_NEEDS(can_make_special_files, "named pipes or sockets in folders");
    write_file(disk / "src" / "f.txt", "f");
    make_pipe(disk / "src" / "fifo", 0620);
    make_socket(disk / "src" / "sub" / "sock");
    auto copied = copy_dir_all_reporting(disk / "src", disk / "dst", events, pause, GetParam());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->skipped_specials, 1u);
    EXPECT_EQ(fs::symlink_status(disk / "dst" / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ(mode_of(disk / "dst" / "fifo"), 0620u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(disk / "dst" / "sub" / "sock")));
    EXPECT_TRUE(logged(fmt::format("skip special entry={}", path_text(disk / "src" / "sub" / "sock"))));
    EXPECT_TRUE(logged(fmt::format("skipped 1 sockets or devices under {}", path_text(disk / "src"))));
}

// Holes stay holes, on the same file system and across to tmpfs; the data
// between them and the length arrive exactly, and progress adds up to the length.
TEST_P(WorkersTest, SparseFilesKeepTheirHoles) {
    QV_NEEDS(keeps_holes, "holes in files written past a seek");
    TempDir shm = TempDir::on_shm();
    const std::uint64_t length = 32 * mib + 5;
    const fs::path file = disk / "src" / "sparse.bin";
    write_file(file, "");
    {
        auto f = system_platform().create_write(file, 0644);
        ASSERT_TRUE(f);
        const std::string data(4096, 'd');
        ASSERT_TRUE((*f)->seek(10 * mib));
        ASSERT_TRUE((*f)->write(std::as_bytes(std::span(data))));
        ASSERT_TRUE((*f)->set_length(length));
    }
    ASSERT_LT(allocated_bytes(file), mib);
    for (const fs::path& dst : {disk / "dst", shm / "dst"}) {
        ASSERT_TRUE(copy(disk / "src", dst));
        EXPECT_EQ(fs::file_size(dst / "sparse.bin"), length);
        EXPECT_LT(allocated_bytes(dst / "sparse.bin"), mib) << dst;
        auto same = system_platform().run_captured("cmp", {file.string(), (dst / "sparse.bin").string()});
        EXPECT_TRUE(same && same->exit_code == 0) << dst;
        EXPECT_EQ(sum(progress()), length);
    }
}

// A failed copy leaves every folder open to its owner, so the staging copy
// can be deleted and the next run can write into it.
TEST_P(WorkersTest, FailedCopyKeepsFoldersWritableForTheirOwner) {
    write_file(disk / "src" / "a_sealed" / "in.txt", "i");
    set_mode(disk / "src" / "a_sealed", 0555);
    write_file(disk / "src" / "z_last" / "bad.txt", "b");
    fake.fail_path(Op::open_read, disk / "src" / "z_last" / "bad.txt",
                   Error::os(5, ErrorClass::other, "Input/output error"));
    ASSERT_FALSE(copy(disk / "src", disk / "dst"));
    EXPECT_EQ(mode_of(disk / "dst" / "a_sealed") & 0700u, 0700u);
    set_mode(disk / "src" / "a_sealed", 0755);
}

TEST_P(WorkersTest, TreesDeeperThanAPathAreCopiedAndDeletedWhole) {
    QV_NEEDS(can_hold_deep_trees, "room for trees deeper than a full path, read as one volume");
    make_deep_tree(disk / "src");
    const std::string expected = read_deep_tree(disk / "src");
    ASSERT_EQ(expected.size(), 100u * deep_tree_levels);
    ASSERT_TRUE(copy(disk / "src", disk / "dst"));
    EXPECT_EQ(read_deep_tree(disk / "dst"), expected);
    // Copied again, incrementally: nothing to write, nothing fails.
    ASSERT_TRUE(copy(disk / "src", disk / "dst"));
    auto dst_deleted = delete_tree_parallel(disk / "dst");
    EXPECT_TRUE(dst_deleted) << dst_deleted.error().message();
    auto src_deleted = system_platform().delete_tree(disk / "src");
    EXPECT_TRUE(src_deleted) << src_deleted.error().message();
    EXPECT_FALSE(fs::exists(disk / "dst"));
    EXPECT_FALSE(fs::exists(disk / "src"));
}

}  // namespace
}  // namespace qv::test
