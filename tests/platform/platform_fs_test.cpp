/*
 * Runs the system platform's file calls against real files and checks both the returned result and
 * what is left on disk. The file tests build their trees in temporary folders, act through sys(),
 * then look again, often with std::filesystem so that the code under test is not its own witness.
 * Links get the most attention: an operation must act on the link itself and leave its target
 * intact. The two tests of well-known places change TMPDIR and XDG_DATA_HOME, which the whole
 * process shares, and put the earlier values back as their last step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "support/temp_dir.h"

namespace qv {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

Platform& sys() { return system_platform(); }

TEST(PlatformErrors, ClassesAndTextFromErrno) {
    // Several errno values share a class, so callers can branch on the class while the number
    // stays available through os_code(). EIO stands for codes without a class of their own and
    // lands in other.
    const std::pair<int, ErrorClass> cases[] = {
        {EACCES, ErrorClass::access_denied},     {EPERM, ErrorClass::access_denied},
        {EISDIR, ErrorClass::access_denied},
        {EXDEV, ErrorClass::not_same_device},    {EBUSY, ErrorClass::sharing_violation},
        {ETXTBSY, ErrorClass::sharing_violation}, {EAGAIN, ErrorClass::lock_violation},
        {EDEADLK, ErrorClass::lock_violation},   {ENOENT, ErrorClass::not_found}, {EIO, ErrorClass::other},
        {ENOSPC, ErrorClass::no_space},          {EDQUOT, ErrorClass::no_space},
    };
    for (auto [err, cls] : cases) EXPECT_EQ(posix::os_error(err).error_class(), cls) << err;
    // The message is the system's wording followed by the number, and ENOENT is 2 on Linux.
    EXPECT_EQ(posix::os_error(ENOENT).message(), "No such file or directory (os error 2)");
}

TEST(PlatformFs, MetadataFollowsLinksOnlyWhenAsked) {
    TempDir d;
    write_file(d / "dir" / "f.txt", "12345");
    fs::create_directory_symlink(d / "dir", d / "link");

    // The same path is read both ways: following it reports the folder behind it, while the link's
    // own metadata must say link and not directory, or a tree walk would descend through it.
    auto followed = sys().read_metadata(d / "link");
    auto own = sys().read_link_metadata(d / "link");
    ASSERT_TRUE(followed && own);
    EXPECT_TRUE(followed->is_directory());
    EXPECT_TRUE(own->is_link());
    EXPECT_FALSE(own->is_directory());
    auto file = sys().read_metadata(d / "dir" / "f.txt");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->is_file());
    EXPECT_EQ(file->length, 5u);
    EXPECT_FALSE(sys().read_metadata(d / "missing"));
}

TEST(PlatformFs, ListingReadsEntriesWithoutFollowingLinks) {
    TempDir d;
    write_file(d / "a.bin", std::string(1000, 'a'));
    fs::create_directory(d / "sub");
    fs::create_symlink(d / "a.bin", d / "file-link");
    fs::create_directory_symlink(d / "sub", d / "dir-link");

    auto entries = sys().list_folder(d.path());
    ASSERT_TRUE(entries);
    std::map<std::string, Metadata> by_name;
    for (auto& e : *entries) {
        // Metadata is a result per entry, apart from the listing's own, so it is checked before
        // being dereferenced.
        ASSERT_TRUE(e.meta) << e.name;
        by_name[e.name.string()] = *e.meta;
    }
    // Two real entries and two links make 4; "." and ".." would raise the count if they were
    // listed.
    ASSERT_EQ(by_name.size(), 4u);
    EXPECT_TRUE(by_name["a.bin"].is_file());
    EXPECT_EQ(by_name["a.bin"].length, 1000u);
    EXPECT_TRUE(by_name["sub"].is_directory());
    EXPECT_TRUE(by_name["file-link"].is_link());
    EXPECT_TRUE(by_name["dir-link"].is_link());

    auto missing = sys().list_folder(d / "nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code(), ENOENT);
}

TEST(PlatformFs, RenameNeverCopiesAcrossFileSystemsNorReplaces) {
    TempDir here;
    // This folder must be on another file system than the first, or the rename would succeed
    // instead of failing with EXDEV.
    TempDir shm = TempDir::on_shm();
    write_file(here / "src" / "f", "data");

    auto across = sys().rename_entry(here / "src", shm / "src");
    ASSERT_FALSE(across);
    EXPECT_EQ(across.error().error_class(), ErrorClass::not_same_device);
    EXPECT_TRUE(fs::exists(here / "src" / "f"));
    EXPECT_FALSE(fs::exists(shm / "src"));

    // The target is an empty folder on purpose: plain POSIX rename() silently replaces one, so a
    // refusal here shows that replacing is ruled out explicitly.
    fs::create_directory(here / "taken");
    EXPECT_FALSE(sys().rename_entry(here / "src", here / "taken"));
    EXPECT_TRUE(fs::exists(here / "src" / "f"));

    ASSERT_TRUE(sys().rename_entry(here / "src", here / "dst"));
    EXPECT_EQ(test::read_file(here / "dst" / "f"), "data");
}

TEST(PlatformFs, MakeFolderTree) {
    TempDir d;
    EXPECT_TRUE(sys().make_folder_tree(d / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(d / "a" / "b" / "c"));
    EXPECT_TRUE(sys().make_folder_tree(d / "a" / "b"));  // already there
    write_file(d / "file", "x");
    EXPECT_FALSE(sys().make_folder_tree(d / "file"));
    // A plain file cannot be a parent, so the call must fail here as well as when the file is the
    // last level.
    EXPECT_FALSE(sys().make_folder_tree(d / "file" / "below"));
}

TEST(PlatformFs, DeleteTreeRemovesLinksAsLinksAndLeavesTheirTargets) {
    TempDir d;
    write_file(d / "outside" / "keep.txt", "precious");
    write_file(d / "tree" / "deep" / "deeper" / "f", "x");
    fs::create_directory_symlink(d / "outside", d / "tree" / "deep" / "to-outside");
    fs::create_symlink(d / "outside" / "keep.txt", d / "tree" / "file-link");

    ASSERT_TRUE(sys().delete_tree(d / "tree"));
    // symlink_status looks at the name itself; exists() alone would follow a link and report a
    // dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d / "tree")));
    EXPECT_EQ(test::read_file(d / "outside" / "keep.txt"), "precious");

    // A link given as the tree itself is removed, not emptied.
    fs::create_directory_symlink(d / "outside", d / "top-link");
    ASSERT_TRUE(sys().delete_tree(d / "top-link"));
    EXPECT_TRUE(fs::exists(d / "outside" / "keep.txt"));
}

TEST(PlatformFs, RemoveLinkLeavesTheTarget) {
    TempDir d;
    write_file(d / "target" / "f", "x");
    ASSERT_TRUE(sys().create_symlink(d / "link", d / "target"));
    EXPECT_EQ(*sys().read_link(d / "link"), d / "target");
    ASSERT_TRUE(sys().remove_link(d / "link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(d / "link")));
    EXPECT_TRUE(fs::exists(d / "target" / "f"));
}

TEST(PlatformFs, LastWriteTimeRoundTripsToTheNanosecond) {
    TempDir d;
    const FileTime t{1600000000, 123456789};
    {
        auto f = sys().create_write(d / "a", 0640);
        ASSERT_TRUE(f);
        const std::string s = "hello";
        ASSERT_TRUE((*f)->write(std::as_bytes(std::span(s.data(), s.size()))));
        // The time is set after the write, because writing data updates the modification time and
        // would overwrite it.
        ASSERT_TRUE((*f)->set_modified(t));
    }
    EXPECT_EQ(sys().read_metadata(d / "a")->modified, t);
    EXPECT_EQ(sys().read_metadata(d / "a")->permissions & 0777, 0640u);

    // Seconds carry the sign and nanoseconds count forward: this is one day before the epoch plus
    // 5 ns.
    const FileTime old{-86400, 5};  // before 1970
    ASSERT_TRUE(sys().set_modified(d / "a", old));
    EXPECT_EQ(sys().read_metadata(d / "a")->modified, old);
    // Times before 1970 come out as 0 instead of wrapping to a huge unsigned number.
    EXPECT_EQ(unix_seconds(old), 0u);
}

TEST(PlatformFs, KernelCopyWhereTheFileSystemsAllowIt) {
    TempDir here;
    TempDir shm = TempDir::on_shm();
    test::write_pattern_file(here / "src", 3 << 20);
    auto copy = [&](const fs::path& dst) -> std::optional<std::size_t> {
        auto in = sys().open_read(here / "src");
        auto out = sys().create_write(dst);
        std::size_t total = 0;
        for (;;) {
            // Each call asks for at most 1 MiB, so the 3 MiB source takes at least three calls
            // that copy something. Counts are summed because a call may copy less than asked.
            auto n = (*in)->copy_to(**out, 1 << 20);
            if (!n) return std::nullopt;
            if (!*n || **n == 0) break;
            total += **n;
        }
        return total;
    };
    // Either the kernel copies all of it, or it says it can't and nothing was written.
    for (const fs::path& dst : {here / "dst", shm / "dst"}) {
        if (auto n = copy(dst)) {
            EXPECT_EQ(*n, 3u << 20);
            EXPECT_EQ(test::read_file(dst), test::read_file(here / "src"));
        } else {
            // create_write has already made the file, so a refused copy leaves it present with
            // length 0.
            EXPECT_EQ(fs::file_size(dst), 0u);
        }
    }
}

TEST(PlatformPlaces, TempFolderIsPrivateAndRefusesALink) {
    TempDir d;
    const char* old = std::getenv("TMPDIR");
    // The value is copied before setenv, which may invalidate the pointer from getenv; afterwards
    // the pointer only tells whether the variable was set.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", d.path().c_str(), 1);

    auto t = sys().temp_folder();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parent_path(), d.path());
    EXPECT_EQ(sys().read_link_metadata(*t)->permissions & 0777, 0700u);

    // The link takes the exact name that was just accepted, so the second call must check the
    // folder again and not rely on its first answer.
    fs::remove_all(*t);
    fs::create_directory(d / "elsewhere");
    fs::create_directory_symlink(d / "elsewhere", *t);
    EXPECT_FALSE(sys().temp_folder());

    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST(PlatformPlaces, LocalAppDataFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/some/where", 1);
    // The variable's value is returned as it stands, though nothing here creates that folder.
    EXPECT_EQ(*sys().local_app_data(), fs::path("/some/where"));
    ::unsetenv("XDG_DATA_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(*sys().local_app_data(), fs::path(home) / ".local" / "share");
    }
    // No else is needed: the variable is already unset at this point, which is right if it had no
    // value before.
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace qv

namespace qv {

TEST(PlatformFs, CreateWriteNeverWritesThroughALink) {
    test::TempDir d;
    test::write_file(d / "elsewhere.txt", "precious");
    std::filesystem::create_symlink(d / "elsewhere.txt", d / "copy.txt");
    // The link's target exists and is writable, so an open that followed the link would succeed
    // and could destroy the contents checked below.
    EXPECT_FALSE(system_platform().create_write(d / "copy.txt"));
    EXPECT_EQ(test::read_file(d / "elsewhere.txt"), "precious");
}

}  // namespace qv
