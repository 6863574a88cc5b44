// What a move checks around its copy: room on the target before, and, when
// asked, the copy against the old folder before the old folder goes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>

#include "core/folder.h"
#include "core/format.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/relocate_folder.h"
#include "move_fixture.h"

#ifndef _WIN32
#include <unistd.h>

#include "support/posix_attributes.h"
#endif

namespace qv::test {

namespace {

// Overwrites the start of a file, keeping its length and time: what the
// size-and-time comparison of an incremental copy cannot see.
void scribble(const fs::path& file) {
    const auto time = fs::last_write_time(file);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.write("XXXX", 4);
    f.close();
    fs::last_write_time(file, time);
}

#ifndef _WIN32
// The data tree with a file of two names, a link and an attribute.
void make_rich_tree(const fs::path& root) {
    make_data_tree(root);
    fs::create_hard_link(root / "a.txt", root / "sub" / "a-again.txt");
    fs::create_symlink("a.txt", root / "link");
    set_attribute(root / "sub" / "deep" / "c.txt", "user.note", "kept");
}

// `file` becomes a file of its own with the same contents, mode and time.
void unlink_name(const fs::path& file) {
    const std::string contents = read_file(file);
    const auto time = fs::last_write_time(file);
    const auto perms = fs::status(file).permissions();
    fs::remove(file);
    write_file(file, contents);
    fs::permissions(file, perms);
    fs::last_write_time(file, time);
}

#endif

}  // namespace

class MoveChecks : public MoveFixture {
protected:
    // `scanned`: the folder's size as a scan found it, when there was one.
    Result<MoveOutcome> relocate(const fs::path& source, const fs::path& kind_root, VerifyCopy verify,
                                 std::size_t workers = 1, std::optional<std::uint64_t> scanned = std::nullopt) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel;
        const CopySettings copy{tx, pause, workers, AutoKill::no, cancel, verify, scanned};
        auto done = relocate_folder_reporting(source, kind_root, copy);
        (void)drain(rx);
        return done;
    }
    // Does `damage` to the target once, when it is flushed after the last
    // catch-up (its second flush; the first comes before the backup rename):
    // the moment before the copy is compared.
    void on_final_flush(const fs::path& target, std::function<void()> damage) {
        // Shared: the platform calls a copy of the decision each time.
        fake.fail_when(Op::flush_file_system, [target, damage, flushes = std::make_shared<int>(0)](const fs::path& p) {
            if (p == target && ++*flushes == 2) damage();
            return std::optional<Error>();
        });
    }

    TempDir other = TempDir::on_shm();
};

TEST_F(MoveChecks, ATargetWithoutRoomIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        bool same_file_system;                // the rename road: nothing is copied
        bool earlier_copy;                    // the target already holds the big file
        std::optional<std::int64_t> scanned;  // a scan's size, as bytes beyond what the files hold
        std::int64_t spare;                   // free bytes beyond what the copy needs
        bool refused;
    };
    // Without a scan the source is walked; with one its figure is trusted
    // (a walk would find 1000 bytes fewer, or more, and decide otherwise).
    const std::vector<Case> cases{
        {"staged copy, one byte short", false, false, {}, -1, true},
        {"staged copy, exactly enough", false, false, {}, 0, false},
        {"incremental copy, one byte short of the rest", false, true, {}, -1, true},
        {"incremental copy, the earlier copy counts", false, true, {}, 0, false},
        {"rename needs no room", true, false, {}, -1, false},
        {"staged copy, the scan's size one byte short", false, false, 1000, -1, true},
        {"staged copy, the scan's size exactly enough", false, false, -1000, 0, false},
        {"incremental copy, the scan's size less the earlier copy", false, true, 1000, -1, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = make_source(disk / std::to_string(n) / "Foo");
        const auto kind_root = (c.same_file_system ? disk / "target" : other.path()) / std::to_string(n++) / "Local";
        const auto target = kind_root / "Foo";
        if (c.earlier_copy) {
            write_pattern_file(target / "sub" / "big.bin", 1'500'000, 7);
            record_own_copy(source, kind_root);
        }
        std::optional<std::uint64_t> scanned;
        if (c.scanned) scanned = file_bytes(source) + static_cast<std::uint64_t>(*c.scanned);
        const std::uint64_t needed = scanned.value_or(file_bytes(source)) - (c.earlier_copy ? 1'500'000 : 0);
        const std::uint64_t free = needed + static_cast<std::uint64_t>(c.spare);
        report_free(free);

        auto moved = relocate(source, kind_root, VerifyCopy::no, 1, scanned);

        if (!c.refused) {
            ASSERT_TRUE(moved) << moved.error().message();
            EXPECT_TRUE(holds_reference(target));
            continue;
        }
        ASSERT_FALSE(moved);
        const fs::path place = c.earlier_copy ? target : kind_root;
        EXPECT_EQ(moved.error().message(), fmt::format("目标磁盘空间不足: 需要 {}，可用 {}（{}）。请释放空间，或另选目标根目录", format_size(needed),
                                                       format_size(free), path_text(place)));
        EXPECT_TRUE(holds_reference(source));
        EXPECT_FALSE(is_link(source));
        if (c.earlier_copy) {
            EXPECT_EQ(file_bytes(target), 1'500'000u) << "the earlier copy is as it was";
            const auto record = find_record(source);
            ASSERT_TRUE(record) << "and stays this folder's own, for the next attempt";
            EXPECT_EQ(record->step, JournalStep::copied);
        } else {
            EXPECT_TRUE(is_empty_or_missing(kind_root)) << "no staging folder, no marker";
        }
    }
}

TEST_F(MoveChecks, AVerifiedMovePassesOnEveryCopyingRoad) {
    struct Case {
        std::string name;
        bool earlier_copy;
        std::size_t workers;
        MoveRoad road;
    };
    const std::vector<Case> cases{
        {"staged, sequential", false, 1, MoveRoad::staged_copy},
        {"staged, parallel", false, 3, MoveRoad::staged_copy},
        {"incremental", true, 1, MoveRoad::incremental},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = make_source(disk / std::to_string(n) / "Foo");
        const auto kind_root = other / std::to_string(n++) / "Local";
        if (c.earlier_copy) {
            write_file(kind_root / "Foo" / "a.txt", "alpha");
            record_own_copy(source, kind_root);
        }

        auto moved = relocate(source, kind_root, VerifyCopy::yes, c.workers);

        ASSERT_TRUE(moved) << moved.error().message();
        EXPECT_EQ(moved->road, c.road);
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(holds_reference(kind_root / "Foo"));
        EXPECT_TRUE(logged(fmt::format("verify ok {}", path_text(kind_root / "Foo"))));
    }
    EXPECT_TRUE(is_empty_or_missing(backups()));
}

TEST_F(MoveChecks, ACopyThatDiffersFromTheOldFolderKeepsTheOldFolderAndFailsTheItem) {
    struct Case {
        std::string name;
        fs::path damaged;  // below the target
        std::function<void(const fs::path&)> damage;
        std::string message_start;  // before the damaged file's path
        VerifyCopy verify;
        bool moved;
        // A program makes the folder anew while the old one is in its backup:
        // it is set aside and the failure's text is wrapped with a note.
        bool newcomer = false;
    };
    const std::vector<Case> cases{
        {"changed content, same length and time", "sub/big.bin", scribble,
         "复制校验失败，目标文件与原文件内容不一致: ", VerifyCopy::yes, false},
        {"a file gone from the copy", "sub/deep/c.txt", [](const fs::path& f) { fs::remove(f); },
         "复制校验失败，无法读取目标文件 ", VerifyCopy::yes, false},
        {"changed content, and a newcomer at the old place", "sub/big.bin", scribble,
         "复制校验失败，目标文件与原文件内容不一致: ", VerifyCopy::yes, false, true},
        // Why the option exists: the catch-up pass compares length and time only.
        {"changed content, unverified", "sub/big.bin", scribble, "", VerifyCopy::no, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = make_source(disk / std::to_string(n) / "Foo");
        const auto target = other / std::to_string(n++) / "Local" / "Foo";
        on_final_flush(target, [&] {
            c.damage(target / c.damaged);
            if (c.newcomer) write_file(source / "new.txt", "made meanwhile");
        });

        auto moved = relocate(source, target.parent_path(), c.verify);
        fake.clear_faults();

        if (c.moved) {
            ASSERT_TRUE(moved);
            EXPECT_FALSE(holds_reference(target));
            continue;
        }
        ASSERT_FALSE(moved);
        const std::string shown = path_text((target / c.damaged).make_preferred());
        EXPECT_TRUE(moved.error().message().starts_with(c.message_start + shown)) << moved.error().message();
        EXPECT_FALSE(is_link(source)) << "no link placed";
        EXPECT_TRUE(holds_reference(source)) << "the old folder is back, whole, none of its subfolders linked";
        EXPECT_FALSE(logged_starting("child junction")) << "a copy that differs is not used, not even in part";
        EXPECT_TRUE(logged_starting(fmt::format("verify failed {}: {}", path_text(target), c.message_start)));
        if (c.newcomer) {
            const fs::path aside = source.parent_path() / fmt::format("Foo.velmora_new_{}", fixed_now);
            EXPECT_TRUE(moved.error().message().ends_with(
                fmt::format("（旧位置新出现的内容已移到 {}）", path_text(aside))));
            EXPECT_EQ(read_file(aside / "new.txt"), "made meanwhile");
        }
    }
    EXPECT_TRUE(is_empty_or_missing(backups()));
}

// Takes every folder time below `below` and keeps none, as a target that
// rounds them away would.
class TimelessFolders : public FaultPlatform {
public:
    explicit TimelessFolders(fs::path below) : below_(std::move(below)) {}
    Status set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) override {
        if (p.native().starts_with(below_.native())) return {};
        return FaultPlatform::set_entry_times(p, accessed, modified);
    }

private:
    fs::path below_;
};

// What the target takes without keeping is told like a refusal, and left out of verify.
TEST_F(MoveChecks, FolderTimesATargetTakesWithoutKeepingAreToldAndLeftOutOfVerify) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows sets no folder times: there is nothing a target could take without keeping";
#endif
    TimelessFolders timeless(other.path());
    ScopedPlatform installed(timeless);
    timeless.set_local_app_data(home.path());
    timeless.set_temp_folder(home / "tmp");
    timeless.set_system_now(FileTime{fixed_now, 0});
    const auto source = make_source(disk / "Foo");
    fs::last_write_time(source / "sub", fs::last_write_time(source / "sub") - std::chrono::hours(5));
    const auto target = other / "Local" / "Foo";

    auto moved = relocate(source, target.parent_path(), VerifyCopy::yes);

    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(logged(fmt::format("verify ok {}", path_text(target))));
    EXPECT_TRUE(logged_starting("folder times refused by the target (taken, but read back otherwise), first at "))
        << ::testing::PrintToString(log_messages());
}

#ifndef _WIN32
// Verify holds the copy to more than its bytes: each kind of difference
// fails the move and puts the old folder back.
TEST_F(MoveChecks, ACopyWhoseMetadataDiffersKeepsTheOldFolder) {
    struct Case {
        std::string name;
        fs::path damaged;  // below the target
        std::function<void(const fs::path&)> damage;
        std::string kind;  // as the message names it
        bool needs_root = false;
    };
    const auto later = [](const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1)); };
    const std::vector<Case> cases{
        {"a file's mode", "a.txt", [](const fs::path& f) { fs::permissions(f, static_cast<fs::perms>(0600)); }, "权限"},
        {"a folder's mode", "sub", [](const fs::path& f) { fs::permissions(f, static_cast<fs::perms>(0700)); }, "权限"},
        {"a file's owner", "a.txt", [](const fs::path& f) { ASSERT_EQ(::lchown(f.c_str(), 4321, -1), 0); }, "所有者",
         true},
        {"a link's group", "link", [](const fs::path& f) { ASSERT_EQ(::lchown(f.c_str(), -1, 4321), 0); }, "所有者",
         true},
        {"an extended attribute", "sub/deep/c.txt", [](const fs::path& f) { set_attribute(f, "user.note", "other"); },
         "扩展属性"},
        {"an ACL", "empty.txt",
         [](const fs::path& f) { set_attribute(f, "system.posix_acl_access", acl_for_user_1000(4, 4, 4, 4)); },
         "扩展属性"},
        {"a file's time", "sub/big.bin", later, "修改时间"},
        {"a folder's time", "hollow", later, "修改时间"},
        {"two names become two files", "sub/a-again.txt", unlink_name, "硬链接"},
        {"a link's target", "link",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink("empty.txt", f);
         },
         "链接目标"},
    };
    make_rich_tree(reference / "Foo");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        const auto source = disk / std::to_string(n) / "Foo";
        make_rich_tree(source);
        const auto target = other / std::to_string(n++) / "Local" / "Foo";
        on_final_flush(target, [&] { c.damage(target / c.damaged); });

        auto moved = relocate(source, target.parent_path(), VerifyCopy::yes);
        fake.clear_faults();

        ASSERT_FALSE(moved);
        const std::string expected = fmt::format("复制校验失败，目标与原项的{}不一致: {}", c.kind, path_text(target / c.damaged));
        EXPECT_TRUE(moved.error().message().starts_with(expected)) << moved.error().message();
        EXPECT_TRUE(moved.error().is(FailureKind::verify_failed));
        EXPECT_FALSE(fs::is_symlink(source)) << "no link placed";
        EXPECT_TRUE(holds_reference(source)) << "the old folder is back, whole";
    }
    EXPECT_TRUE(is_empty_or_missing(backups()));
}

// What the target refused to the copy is what verify leaves out; the rest
// is still compared.
TEST_F(MoveChecks, AVerifiedMoveLeavesOutWhatTheTargetRefused) {
    const auto source = make_source(disk / "Foo");
    set_attribute(source / "a.txt", "user.note", "one");
    set_attribute(source / "sub" / "deep" / "c.txt", "user.note", "two");
    fake.fail_when(Op::set_attribute, [](const fs::path&) -> std::optional<Error> {
        return Error::os(EOPNOTSUPP, ErrorClass::other, "Operation not supported (os error 95)");
    });
    const auto target = other / "Local" / "Foo";

    auto moved = relocate(source, target.parent_path(), VerifyCopy::yes);

    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_TRUE(logged(fmt::format("verify ok {}", path_text(target))));
    EXPECT_TRUE(logged_starting("extended attributes user.* refused by the target"));
}
#endif

}  // namespace qv::test
