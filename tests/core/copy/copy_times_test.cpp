// Folder and link times carried over by every copy, as `cp -a` keeps them:
// the sequential and the parallel copy, a copy onto an earlier one, and the
// last pass that brings a copy up to date (removing what the source lost).

#include <functional>

#include "core/copy/copy.h"
#include "copy_fixture.h"

namespace qv::test {
namespace {

constexpr FileTime folder_time{1'500'000'000, 111'000'000};
constexpr FileTime link_time{1'400'000'000, 222'000'000};

// Folders and links with times of their own, each folder's set after
// everything inside it was written.
void make_timed_tree(const fs::path& root) {
    write_file(root / "a.txt", "alpha");
    write_file(root / "sub" / "deep" / "c.txt", "gamma");
    fs::create_directories(root / "hollow");
    fs::create_symlink("deep", root / "sub" / "to_deep");
    fs::create_symlink("a.txt", root / "to_a");
    const std::int64_t s = link_time.seconds;
    ASSERT_TRUE(system_platform().set_entry_modified(root / "sub" / "to_deep", link_time));
    ASSERT_TRUE(system_platform().set_entry_modified(root / "to_a", {s + 1, link_time.nanoseconds}));
    const fs::path folders[] = {root / "sub" / "deep", root / "sub", root / "hollow", root};
    std::int64_t offset = 0;
    for (const auto& f : folders)
        ASSERT_TRUE(system_platform().set_entry_modified(f, {folder_time.seconds + offset++, folder_time.nanoseconds}));
}

// Every folder and link below `a`, and `a` itself, has its time at `b`.
void expect_same_entry_times(const fs::path& a, const fs::path& b) {
    EXPECT_EQ(time_of(a), time_of(b));
    for (const auto& e : fs::recursive_directory_iterator(a)) {
        if (!e.is_symlink() && !e.is_directory()) continue;
        const fs::path other = b / e.path().lexically_relative(a);
        EXPECT_EQ(time_of(e.path()), time_of(other)) << other;
    }
}

class CopyTimesTest : public CopyTest {
protected:
    void SetUp() override {
        CopyTest::SetUp();
        // The Windows layer sets no folder or link times yet.
        if (!system_platform().set_entry_modified(disk.path(), folder_time))
            GTEST_SKIP() << "this platform layer does not set folder and link times";
        QV_NEEDS(can_make_symlinks, "symbolic links");
        QV_NEEDS(keeps_nanoseconds, "nanosecond times");
    }
    TempDir target = TempDir::on_shm();
};

TEST_F(CopyTimesTest, FoldersAndLinksKeepTheirTimesInEveryCopy) {
    make_timed_tree(disk / "src");
    struct Case {
        std::string name;
        std::function<Status(const fs::path&)> copy;
    };
    const std::vector<Case> cases{
        {"sequential", [&](const fs::path& dst) { return copy_dir_all(disk / "src", dst, events, pause, 1); }},
        {"parallel", [&](const fs::path& dst) { return copy_dir_all(disk / "src", dst, events, pause, 4); }},
        {"onto an earlier copy",
         [&](const fs::path& dst) -> Status {
             if (auto first = copy_dir_all(disk / "src", dst, events, pause, 1); !first) return first;
             write_file(dst / "sub" / "deep" / "c.txt", "changed");  // copied again
             return copy_dir_all(disk / "src", dst, events, pause, 4);
         }},
        {"last pass",
         [&](const fs::path& dst) -> Status {
             if (auto first = copy_dir_all(disk / "src", dst, events, pause, 1); !first) return first;
             write_file(dst / "sub" / "gone.txt", "the source lost it");
             return copy_tree_catching_up(disk / "src", dst, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dst = target / c.name;
        ASSERT_TRUE(c.copy(dst));
        EXPECT_TRUE(same_tree(disk / "src", dst));
        expect_same_entry_times(disk / "src", dst);
    }
}

}  // namespace
}  // namespace qv::test
