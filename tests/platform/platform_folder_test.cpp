/*
 * Exercises folder handles: entries are opened, created and listed by name below an already open
 * folder, first on the real file system and then on a platform that injects faults. Each test
 * builds its tree in a temp folder, opens the top through open_or_die, goes down with open_folder
 * and compares what it finds with the same entries reached by full path. Results are tested before
 * they are dereferenced, since a failed one holds no value to use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace qv {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

namespace {

// A read of zero bytes marks the end. A failed read is recorded and ends the loop too, so an error
// cannot make it spin; the text gathered so far is returned.
std::string read_all(File& f) {
    std::string text;
    std::byte buf[64];
    for (;;) {
        auto got = f.read(buf);
        EXPECT_TRUE(got);
        if (!got || *got == 0) return text;
        text.append(reinterpret_cast<const char*>(buf), *got);
    }
}

// Only records a failure, because ASSERT macros need a function returning void. It hands back null
// instead, so callers assert on the pointer before using it.
std::unique_ptr<Folder> open_or_die(Platform& os, const fs::path& p) {
    auto folder = os.open_folder(p);
    EXPECT_TRUE(folder) << p;
    return folder ? std::move(*folder) : nullptr;
}

}  // namespace

TEST(PlatformFolder, OpensReadsCreatesAndListsByName) {
    TempDir d;
    write_file(d / "sub" / "a.txt", "alpha");
    fs::create_directory(d / "sub" / "inner");
    auto top = open_or_die(system_platform(), d.path());
    ASSERT_TRUE(top);
    auto sub = top->open_folder("sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ((*sub)->path(), d / "sub");

    auto in = (*sub)->open_read("a.txt");
    ASSERT_TRUE(in);
    EXPECT_EQ(read_all(**in), "alpha");
    {
        // The inner scope closes the writer before the file is read back by path.
        auto out = (*sub)->create_write("b.txt", 0600);
        ASSERT_TRUE(out);
        const std::string text = "beta";
        ASSERT_TRUE((*out)->write(std::as_bytes(std::span(text))));
    }
    EXPECT_EQ(test::read_file(d / "sub" / "b.txt"), "beta");
    // The mask drops the file type bits. A umask such as 022 takes nothing from 0600, so the mode
    // can be compared exactly.
    const auto mode = fs::status(d / "sub" / "b.txt").permissions() & fs::perms::all;
    EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write);

    // Listed again and again from one handle, both ways: each listing starts at the beginning.
    for (int round = 0; round < 4; ++round) {
        auto entries = (*sub)->list();
        ASSERT_TRUE(entries);
        // a.txt, inner and the new b.txt make three; "." and ".." must not be counted.
        EXPECT_EQ(entries->size(), 3u);
        auto types = (*sub)->list_types();
        ASSERT_TRUE(types);
        EXPECT_EQ(types->size(), 3u);
    }
    auto missing = (*sub)->open_read("nope");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code(), ENOENT);
}

// Listings of one handle from several threads at once never share a read position.
TEST(PlatformFolder, ConcurrentListingsOfOneFolderEachSeeEverything) {
    TempDir d;
    constexpr std::size_t files = 3000;  // several reads of the folder each
    for (std::size_t i = 0; i < files; ++i) write_file(d / ("entry_with_a_long_name_" + std::to_string(i)), "");
    auto folder = open_or_die(system_platform(), d.path());
    ASSERT_TRUE(folder);
    std::atomic<int> short_listings{0};
    {
        // jthread joins in its destructor, so leaving this scope waits for all 4 x 20 listings and
        // the count below is final.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int round = 0; round < 20; ++round) {
                    auto types = folder->list_types();
                    if (!types || types->size() != files) ++short_listings;
                }
            });
    }
    EXPECT_EQ(short_listings.load(), 0);
}

TEST(PlatformFolder, SubfolderLinkIsRefusedButTheTopIsFollowed) {
    TempDir d;
    write_file(d / "real" / "f.txt", "x");
    fs::create_directory_symlink(d / "real", d / "link");
    auto top = open_or_die(system_platform(), d.path());
    ASSERT_TRUE(top);
    // The same link is refused as a name below a handle, yet followed when it ends a path given to
    // the platform.
    EXPECT_FALSE(top->open_folder("link"));
    auto through = system_platform().open_folder(d / "link");
    ASSERT_TRUE(through);
    EXPECT_TRUE((*through)->open_read("f.txt"));
    EXPECT_FALSE(system_platform().open_folder(d / "real" / "f.txt"));
}

TEST(FaultPlatformFolder, CallsCountAndFailAsTheSameCallsByFullPath) {
    TempDir d;
    write_file(d / "sub" / "a.txt", "alpha");
    write_file(d / "sub" / "b.txt", "beta");
    test::FaultPlatform fake;
    test::ScopedPlatform scope(fake);
    // The faults are set by full path while the calls below pass bare names, so they only match if
    // the fake joins the folder's path and the name.
    fake.fail_path(test::Op::open_read, d / "sub" / "b.txt", ErrorClass::sharing_violation);
    fake.fail_path(test::Op::create_write, d / "sub" / "c.txt", ErrorClass::access_denied);
    fake.fail_path(test::Op::file_read, d / "sub" / "a.txt", ErrorClass::lock_violation);
    fake.fail_path(test::Op::list_folder, d / "sub", ErrorClass::access_denied);

    auto top = open_or_die(platform(), d.path());
    ASSERT_TRUE(top);
    auto sub = top->open_folder("sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(fake.calls(test::Op::open_folder), 2);

    auto denied_read = (*sub)->open_read("b.txt");
    ASSERT_FALSE(denied_read);
    // The injected errors carry the Windows codes, 32 for a sharing violation and 5 for access
    // denied, whatever system runs the test.
    EXPECT_EQ(denied_read.error().os_code(), 32);
    auto denied_write = (*sub)->create_write("c.txt", 0644);
    ASSERT_FALSE(denied_write);
    EXPECT_EQ(denied_write.error().os_code(), 5);
    EXPECT_FALSE(fs::exists(d / "sub" / "c.txt"));
    // The fault on a.txt is set for reading, so the open succeeds and the first read fails.
    auto locked = (*sub)->open_read("a.txt");
    ASSERT_TRUE(locked);
    std::byte buf[8];
    auto r = (*locked)->read(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error_class(), ErrorClass::lock_violation);
    EXPECT_FALSE((*sub)->list());
    // The listing fault holds for exactly "sub", not for its parent.
    EXPECT_TRUE(top->list());

    // Refused calls count as well: b.txt and a.txt make two opens, "sub" and the top two listings.
    EXPECT_EQ(fake.calls(test::Op::open_read), 2);
    EXPECT_EQ(fake.calls(test::Op::create_write), 1);
    EXPECT_EQ(fake.calls(test::Op::list_folder), 2);
}

}  // namespace qv
