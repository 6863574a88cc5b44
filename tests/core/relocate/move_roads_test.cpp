#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "core/fs_checks.h"
#include "core/relocate/move.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/checks/target_roots.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

// Keeps the result beside the events, so a test can check the road taken and the bytes reported
// from the same run.
struct Moved {
    Result<MoveRoad> road;
    std::vector<WorkerEvent> events;
};

// Adds up the increments that were sent; other event kinds are passed over. Zero therefore means
// that no copied bytes were reported.
std::uint64_t progress_bytes(const std::vector<WorkerEvent>& events) {
    std::uint64_t sum = 0;
    for (const auto& e : events)
        if (auto* p = std::get_if<MoveProgress>(&e)) sum += p->bytes;
    return sum;
}

}  // namespace

class MoveRoads : public MoveFixture {
protected:
    Moved relocate(const fs::path& source, const fs::path& kind_root, std::size_t workers = 1) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        auto road = relocate_folder(source, kind_root, tx, make_pause_flag(), workers, AutoKill::no);
        return {std::move(road), drain(rx)};
    }
    TempDir other = TempDir::on_shm();  // another file system
};

TEST_F(MoveRoads, RenameRoadOnOneFileSystemLeavesALinkAndSendsNoProgress) {
    QV_NEEDS_JUNCTIONS();
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = disk / "T" / "Local";
    fs::create_directories(kind_root);

    auto moved = relocate(source, kind_root);

    ASSERT_TRUE(moved.road) << moved.road.error().message();
    EXPECT_EQ(*moved.road, MoveRoad::rename);
    EXPECT_TRUE(links_to(source, kind_root / "Foo"));
    EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    EXPECT_EQ(progress_bytes(moved.events), 0u);
    EXPECT_EQ(log_messages(), (std::vector<std::string>{
                                  fmt::format("move_and_link start source={} target_root={}", path_text(source),
                                              path_text(kind_root)),
                                  fmt::format("rename success {} -> {}", path_text(source),
                                              path_text(kind_root / "Foo")),
                                  fmt::format("move_and_link done via rename {}", path_text(source)),
                              }));
}

TEST_F(MoveRoads, MovingAMovedFolderAgainCopiesNothingOntoItself) {
    QV_NEEDS_JUNCTIONS();
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "T" / "Local";
    ASSERT_TRUE(relocate(source, kind_root, 2).road);
    ASSERT_TRUE(links_to(source, kind_root / "Foo"));

    // The row stays ticked, so a second click moves it again: the source is
    // now the link, and every file it lists is the target's own.
    auto again = relocate(source, kind_root, 2);

    ASSERT_TRUE(again.road) << again.road.error().message();
    EXPECT_EQ(*again.road, MoveRoad::incremental);
    EXPECT_EQ(progress_bytes(again.events), 0u);
    EXPECT_TRUE(links_to(source, kind_root / "Foo"));
    EXPECT_TRUE(holds_reference(kind_root / "Foo"));
}

TEST_F(MoveRoads, StagedRoadAcrossFileSystemsCopiesBacksUpAndCleansUp) {
    for (std::size_t workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        close_log_for_tests();
        remove_tree(home / "kestrun");
        auto source = make_source(disk / fmt::format("Local{}", workers) / "Foo");
        auto kind_root = other / fmt::format("T{}", workers) / "Local";  // created by the item check
        const auto target = kind_root / "Foo";

        auto moved = relocate(source, kind_root, workers);

        if (!can_make_junctions()) {
            // No junction can stand there: the copy is staged, renamed into
            // place and read back, and the failed link puts the folder back.
            ASSERT_FALSE(moved.road);
            EXPECT_NE(moved.road.error().message().find(path_text(source)), std::string::npos)
                << moved.road.error().message();
            EXPECT_FALSE(is_link_entry(source));
            EXPECT_TRUE(holds_reference(source));
            EXPECT_FALSE(fs::exists(kind_root / "Foo.partial"));
            EXPECT_TRUE(is_empty_or_missing(backups()));
            EXPECT_EQ(progress_bytes(moved.events), 1'500'000u + 5u + 5u);
            EXPECT_TRUE(logged(fmt::format("rename partial ok {} -> {}", path_text(kind_root / "Foo.partial"),
                                           path_text(target))));
            continue;
        }
        ASSERT_TRUE(moved.road) << moved.road.error().message();
        EXPECT_EQ(*moved.road, MoveRoad::staged_copy);
        EXPECT_TRUE(links_to(source, target));
        EXPECT_TRUE(holds_reference(target));
        EXPECT_TRUE(holds_reference(source / ""));  // read through the link
        EXPECT_FALSE(fs::exists(kind_root / "Foo.partial"));
        EXPECT_TRUE(is_empty_or_missing(backups()));
        EXPECT_EQ(progress_bytes(moved.events), 1'500'000u + 5u + 5u);

        const auto backup = backups() / fmt::format("Foo.velmora_bak_{}", fixed_now);
        EXPECT_EQ(log_messages(),
                  (std::vector<std::string>{
                      fmt::format("move_and_link start source={} target_root={}", path_text(source),
                                  path_text(kind_root)),
                      fmt::format("rename failed {} -> {}, fallback to staged copy", path_text(source),
                                  path_text(target)),
                      fmt::format("rename partial ok {} -> {}", path_text(kind_root / "Foo.partial"),
                                  path_text(target)),
                      fmt::format("place_junction backup {} -> {}", path_text(source), path_text(backup)),
                      fmt::format("junction created {} -> {}", path_text(source), path_text(target)),
                      fmt::format("remove backup ok {}", path_text(backup)),
                      fmt::format("move_and_link done via staged copy {}", path_text(source)),
                  }));
    }
}

TEST_F(MoveRoads, OwnEarlierCopyTakesIncrementalRoadAndStaleStagingIsDropped) {
    QV_NEEDS_JUNCTIONS();
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    write_file(kind_root / "Foo" / "a.txt", "stale and longer");  // changed: copied again
    write_file(kind_root / "Foo" / "only-there.txt", "gone from the old folder since");
    record_own_copy(source, kind_root);
    write_file(kind_root / "Foo.partial" / "junk.txt", "left by an earlier run");
    ASSERT_TRUE(StagingFolder(kind_root, source).mark());  // made by us

    auto moved = relocate(source, kind_root);

    ASSERT_TRUE(moved.road) << moved.road.error().message();
    EXPECT_EQ(*moved.road, MoveRoad::incremental);
    EXPECT_TRUE(links_to(source, kind_root / "Foo"));
    EXPECT_EQ(read_file(kind_root / "Foo" / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(kind_root / "Foo" / "only-there.txt")) << "the copy is ours: it mirrors the old folder";
    EXPECT_FALSE(fs::exists(kind_root / "Foo.partial"));
    EXPECT_FALSE(fs::exists(kind_root / ".Foo.partial.quorvane"));
    EXPECT_TRUE(logged(fmt::format("target exists, incremental sync source={} target={}", path_text(source),
                                   path_text(kind_root / "Foo"))));
    EXPECT_TRUE(logged(fmt::format("move_and_link done via incremental {}", path_text(source))));
    EXPECT_FALSE(logged_starting("rename failed"));
}

TEST_F(MoveRoads, EmptyOwnCopyStillTakesIncrementalRoadWithoutRenamingOntoIt) {
    QV_NEEDS_JUNCTIONS();
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = disk / "T" / "Local";
    fs::create_directories(kind_root / "Foo");
    record_own_copy(source, kind_root);

    auto moved = relocate(source, kind_root);

    ASSERT_TRUE(moved.road);
    EXPECT_EQ(*moved.road, MoveRoad::incremental);
    EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    EXPECT_FALSE(logged_starting("rename success"));
}

// The checks before any road, with the texts the user sees.
TEST_F(MoveRoads, ChecksBeforeAnyRoadFailWithTheirTexts) {
    auto kind_root = disk / "T" / "Local";
    write_file(disk / "T" / "Local" / "Busy", "a file where the target should go");
    make_source(disk / "Local" / "Busy");
    write_file(disk / "Roots" / "Roaming", "a file");
    make_source(disk / "Local" / "Bar");

    struct Case {
        fs::path source;
        fs::path kind_root;
        std::string message;
    };
    // The cases stop at different checks: a source that is missing, a source without a folder name
    // to give the target, a file at the target's place, and a file at the kind root itself. The
    // root directory exists, so it gets past the first check and fails on the second.
    const std::vector<Case> cases{
        {disk / "Local" / "Gone", kind_root, fmt::format("源路径不存在: {}", path_text(disk / "Local" / "Gone"))},
        {"/", kind_root, "无效的源路径"},
        {disk / "Local" / "Busy", kind_root,
         fmt::format("目标路径已存在且不是目录: {}", path_text(kind_root / "Busy"))},
        {disk / "Local" / "Bar", disk / "Roots" / "Roaming",
         fmt::format("目标根目录不是文件夹：{}\n建议：\n- 请选择一个新的目标根目录（例如 {}）\n"
                     "- 或者删除/更名该路径后再重试",
                     path_text(disk / "Roots" / "Roaming"), path_text(default_target_root()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto moved = relocate(c.source, c.kind_root);
        ASSERT_FALSE(moved.road);
        EXPECT_EQ(moved.road.error().message(), c.message);
    }
    // A refused move must leave its source as it was.
    EXPECT_TRUE(holds_reference(disk / "Local" / "Busy"));
    EXPECT_TRUE(holds_reference(disk / "Local" / "Bar"));
}

// What stays behind for every outcome: source S, target T, staging folder P.
enum class S { data, copy_of_data, children_linked };
// After a failed incremental copy the target folder stays, partly_updated: files handled before
// the fault may be new, and the one that failed is missing.
enum class T { absent, data, partly_updated };
// The staging folder is either removed or kept whole, so that a later move can carry on from it.
enum class P { absent, complete_copy };

struct OutcomeRow {
    std::string name;
    bool cross_device;
    bool target_exists;
    std::function<void(FaultPlatform&, const fs::path& source, const fs::path& kind_root)> inject;
    std::string message;  // "{}" (or "{0}") is the staging folder where it shows, "{1}" the source
    S s;
    T t;
    P p;
};

TEST_F(MoveRoads, EveryOutcomeLeavesWhatItShould) {
    QV_NEEDS_JUNCTIONS();
    const Error denied = windows_error(ErrorClass::access_denied);
    const Error bad = windows_error(ErrorClass::other);
    const std::string mklink = fmt::format("mklink 失败: {}", denied.message());

    const std::vector<OutcomeRow> rows{
        {"junction fails after rename, rename back ok", false, false,
         [&](FaultPlatform& f, const fs::path&, const fs::path&) { f.fail_nth(Op::create_symlink, 1, denied); },
         fmt::format("创建链接失败: {}。已尝试恢复文件。", mklink), S::data, T::absent, P::absent},
        {"junction fails after rename, copy back ok", false, false,
         [&](FaultPlatform& f, const fs::path&, const fs::path&) {
             f.fail_nth(Op::create_symlink, 1, denied);
             f.fail_nth(Op::rename_entry, 2, bad);  // the rename back
         },
         fmt::format("创建链接失败: {}。已尝试恢复文件。", mklink), S::copy_of_data, T::absent, P::absent},
        {"staging folder not creatable", true, false,
         [&](FaultPlatform& f, const fs::path&, const fs::path& k) {
             f.fail_path(Op::make_folder, k / "Foo.partial", bad);
         },
         "无法创建临时目标目录: " + bad.message(), S::data, T::absent, P::absent},
        {"copy into staging fails", true, false,
         [&](FaultPlatform& f, const fs::path& s, const fs::path&) { f.fail_path(Op::open_read, s / "a.txt", bad); },
         "文件复制失败: 复制文件失败: {2}: " + bad.message(), S::data, T::absent, P::absent},
        {"staging folder not renamable", true, false,
         [&](FaultPlatform& f, const fs::path&, const fs::path& k) {
             f.fail_path(Op::rename_entry, k / "Foo.partial", bad);
         },
         // {} is the staging folder, kept for the next move to carry on.
         "整理目标目录失败: " + bad.message() + "。可能被占用，相关进程: 未找到占用的进程。已复制的内容保留在 {}，再次迁移时继续使用",
         S::data, T::absent, P::complete_copy},
        {"junction fails after staged copy, no child linked", true, false,
         [&](FaultPlatform& f, const fs::path&, const fs::path&) { f.fail_always(Op::create_symlink, ErrorClass::access_denied); },
         mklink, S::data, T::data, P::absent},
        {"junction fails after staged copy, children linked", true, false,
         [&](FaultPlatform& f, const fs::path& s, const fs::path&) { f.fail_path(Op::create_symlink, s, denied); },
         fmt::format("根目录创建软链接失败（{}），但已对 2/2 个子目录创建软链接（见日志）", mklink),
         S::children_linked, T::data, P::absent},
        {"junction fails after incremental copy, no child linked", true, true,
         [&](FaultPlatform& f, const fs::path&, const fs::path&) { f.fail_always(Op::create_symlink, ErrorClass::access_denied); },
         mklink, S::data, T::data, P::absent},
        {"incremental copy fails", true, true,
         [&](FaultPlatform& f, const fs::path& s, const fs::path&) {
             f.fail_path(Op::open_read, s / "sub" / "deep" / "c.txt", bad);
         },
         "增量复制失败: 复制文件失败: {3}: " + bad.message(), S::data, T::partly_updated, P::absent},
    };

    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fake.clear_faults();
        TempDir row_disk;
        TempDir row_other = TempDir::on_shm();
        auto source = make_source(row_disk / "Local" / "Foo");
        auto kind_root = (row.cross_device ? row_other : row_disk) / fmt::format("T{}", n++) / "Local";
        fs::create_directories(kind_root);
        const auto target = kind_root / "Foo";
        const auto staging = kind_root / "Foo.partial";
        if (row.target_exists) {
            write_file(target / "a.txt", "old");
            record_own_copy(source, kind_root);
        }
        row.inject(fake, source, kind_root);

        auto moved = relocate(source, kind_root);
        fake.clear_faults();

        ASSERT_FALSE(moved.road);
        EXPECT_EQ(moved.road.error().message(), fmt::format(fmt::runtime(row.message), path_text(staging), path_text(source),
                                     path_text(source / "a.txt"), path_text(source / "sub" / "deep" / "c.txt")));
        switch (row.s) {
            case S::data:
                EXPECT_FALSE(is_link(source));
                EXPECT_TRUE(holds_reference(source));
                break;
            case S::copy_of_data: EXPECT_TRUE(holds_reference(source)); break;
            case S::children_linked:
                EXPECT_FALSE(is_link(source));
                for (auto child : {"sub", "hollow"}) EXPECT_TRUE(links_to(source / child, target / child)) << child;
                EXPECT_EQ(read_file(source / "a.txt"), "alpha");
                break;
        }
        switch (row.t) {
            case T::absent: EXPECT_FALSE(fs::exists(fs::symlink_status(target))); break;
            case T::data: EXPECT_TRUE(holds_reference(target)); break;
            case T::partly_updated:
                EXPECT_TRUE(fs::is_directory(target));
                EXPECT_FALSE(fs::exists(target / "sub" / "deep" / "c.txt"));
                break;
        }
        if (row.p == P::absent) EXPECT_FALSE(fs::exists(staging));
        else EXPECT_TRUE(holds_reference(staging));
        EXPECT_TRUE(is_empty_or_missing(backups()));
    }
}

TEST_F(MoveRoads, FailedStagedCopyLogsTheCopyErrorAndReportsTheSystemsCause) {
    auto source = make_source(disk / "Local" / "Foo");
    TempDir shm = TempDir::on_shm();
    fake.fail_path(Op::open_read, source / "a.txt", windows_error(ErrorClass::other));

    auto moved = relocate(source, shm / "Local");

    ASSERT_FALSE(moved.road);
    EXPECT_EQ(moved.road.error().message(), fmt::format("文件复制失败: 复制文件失败: {}: {}", path_text(source / "a.txt"),
                                                        windows_error(ErrorClass::other).message()));
    EXPECT_TRUE(logged_starting("copy_dir_all failed: 复制文件失败: "));
}

// A file another program keeps from being read stops the copy: the text
// names that file and, when the system says, the programs holding it.
TEST_F(MoveRoads, AFileInUseIsNamedWithTheProgramsHoldingIt) {
    struct Case {
        ErrorClass cls;
        std::vector<std::uint32_t> holders;
        std::string who;
    };
    const std::vector<Case> cases{
        {ErrorClass::sharing_violation, {4242, 77}, "WeChat.exe (PID 77), WeChat.exe (PID 4242)"},
        {ErrorClass::lock_violation, {}, "未找到占用的进程"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        auto source = make_source(disk / "Local" / "Foo");
        const fs::path held = source / "sub" / "deep" / "c.txt";
        fake.fail_path(Op::open_read, held, windows_error(c.cls));
        fake.set_pids_holding([&](const fs::path& p) -> Result<std::vector<std::uint32_t>> {
            return p == held ? c.holders : std::vector<std::uint32_t>{};
        });
        fake.set_pids_using([](const fs::path&) -> Result<std::vector<std::uint32_t>> { return {}; });
        fake.set_process_names({{4242, "WeChat.exe"}, {77, "WeChat.exe"}});

        auto moved = relocate(source, other / "Local");

        ASSERT_FALSE(moved.road);
        EXPECT_EQ(moved.road.error().message(),
                  fmt::format("文件复制失败: 文件正在被使用: {}。相关进程: {}: {}", path_text(held), c.who,
                              windows_error(c.cls).message()));
        EXPECT_TRUE(holds_reference(source));
        fake.clear_faults();
        remove_tree(source);
    }
}

}  // namespace qv::test
