// Ways a move could lose, strand or misreport data, each on a small tree.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "core/i18n/i18n.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/move.h"
#include "core/relocate/move_back/move_back.h"
#include "core/relocate/roads/move_road.h"
#include "move_fixture.h"
#include "support/move_wrappers.h"
#include "core/relocate/roads/relocate_folder.h"
#include "core/relocate/links/backup_name.h"

namespace qv::test {

namespace {

// A bind mount for the life of the object; `ok()` false where the test may not mount.
class BindMount {
public:
    BindMount(const fs::path& from, const fs::path& at) : at_(at) {
        ok_ = ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (ok_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool ok() const { return ok_; }

private:
    fs::path at_;
    bool ok_ = false;
};

}  // namespace

class MoveSafety : public MoveFixture {
protected:
    Result<MoveRoad> relocate(const fs::path& source, const fs::path& kind_root, std::size_t workers = 1,
                              const CancelFlag& cancel = {}) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        auto road = relocate_folder(source, kind_root, tx, make_pause_flag(), workers, AutoKill::no, cancel);
        (void)drain(rx);
        return road;
    }
    // Entries of a folder, by name.
    static std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The system refuses to delete any backup folder (an immutable file inside, say).
    void refuse_deleting_backups() {
        fake.fail_when(Op::remove_folder, [this](const fs::path& p) -> std::optional<Error> {
            if (p.parent_path() != backups()) return std::nullopt;
            return Error::os(EPERM, ErrorClass::access_denied, "Operation not permitted");
        });
    }
    TempDir other = TempDir::on_shm();
    // Copy progress goes here unread.
    std::pair<EventSender, EventReceiver> events = make_channel<WorkerEvent>();
    EventSender tx = events.first;
    PauseFlag pause = make_pause_flag();
    CancelFlag no_cancel;
};

TEST_F(MoveSafety, AFolderAtTheStagingNameThatIsNotOursStopsTheMoveAndIsKept) {
    // Foo.partial is a folder of its own, moved first; then Foo follows.
    make_source(disk / "Local" / "Foo.partial");
    auto foo = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    ASSERT_TRUE(relocate(disk / "Local" / "Foo.partial", kind_root));

    auto moved = relocate(foo, kind_root);

    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), fmt::format("临时目录已存在但不是本程序创建的，已保留，请移走后重试: {}",
                                                   path_text(kind_root / "Foo.partial")));
    EXPECT_TRUE(holds_reference(kind_root / "Foo.partial"));
    EXPECT_TRUE(holds_reference(disk / "Local" / "Foo.partial" / ""));
    EXPECT_TRUE(holds_reference(foo));
    EXPECT_FALSE(fs::exists(kind_root / "Foo"));
}

TEST_F(MoveSafety, OurOwnStagingLeftoverIsResumedAndItsMarkerGoesWithIt) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    // An earlier run whose staging folder could not be renamed.
    fake.fail_path(Op::rename_entry, kind_root / "Foo.partial", windows_error(ErrorClass::other));
    ASSERT_FALSE(relocate(source, kind_root));
    ASSERT_TRUE(holds_reference(kind_root / "Foo.partial"));
    ASSERT_TRUE(fs::exists(kind_root / ".Foo.partial.quorvane"));
    fake.clear_faults();

    ASSERT_TRUE(relocate(source, kind_root));

    EXPECT_TRUE(links_to(source, kind_root / "Foo"));
    EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    EXPECT_EQ(names_in(kind_root), std::vector<std::string>{"Foo"});
    // The whole copy was there already: carried on, not deleted and made again.
    EXPECT_TRUE(logged(fmt::format("resume staging {}", path_text(kind_root / "Foo.partial"))));
    EXPECT_FALSE(logged_starting("remove stale staging"));
}

TEST_F(MoveSafety, AFolderHoldingAMountPointIsRefusedBeforeAnythingIsCopied) {
    auto source = make_source(disk / "App");
    write_file(disk / "elsewhere" / "precious.txt", "not ours");
    fs::create_directories(source / "sub" / "my mnt");
    BindMount mounted(disk / "elsewhere", source / "sub" / "my mnt");
    if (!mounted.ok()) GTEST_SKIP() << "bind mounts need root here";

    for (auto kind_root : {other / "Local", disk / "T" / "Local"}) {
        SCOPED_TRACE(kind_root);
        auto moved = relocate(source, kind_root, 2);

        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message(), fmt::format("源目录中含有挂载点（另一个文件系统），已拒绝迁移: {}",
                                                       path_text(fs::canonical(source / "sub" / "my mnt"))));
        EXPECT_EQ(read_file(disk / "elsewhere" / "precious.txt"), "not ours");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
        EXPECT_FALSE(fs::exists(kind_root / "App"));
        EXPECT_FALSE(fs::exists(kind_root / "App.partial"));
    }
}

TEST_F(MoveSafety, ASourceThatIsALinkIsRefusedAndLeftAsItWas) {
    make_source(disk / "real" / "Foo");
    make_source(other / "away" / "Foo");
    fs::create_directories(disk / "src");
    fs::create_directory_symlink("../real/Foo", disk / "src" / "Rel");
    fs::create_directory_symlink(other / "away" / "Foo", disk / "src" / "Abs");

    for (const char* name : {"Rel", "Abs"}) {
        SCOPED_TRACE(name);
        const fs::path source = disk / "src" / name;
        const fs::path before = fs::read_symlink(source);
        for (auto kind_root : {disk / "T" / "Local", other / "T" / "Local"}) {
            auto moved = relocate(source, kind_root);

            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error().message(), fmt::format("源路径是一个链接，已拒绝迁移: {}", path_text(source)));
            EXPECT_EQ(fs::read_symlink(source), before);
            EXPECT_TRUE(holds_reference(source / ""));
            EXPECT_FALSE(fs::exists(fs::symlink_status(kind_root / name)));
        }
    }
}

// A program still writing while the move runs: what reached the old folder
// after its copy must reach the target before the old folder goes.
TEST_F(MoveSafety, WritesThatLandAfterTheCopyReachTheTarget) {
    for (std::size_t workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        fake.clear_faults();
        auto source = make_source(disk / fmt::format("L{}", workers) / "Foo");
        auto kind_root = other / fmt::format("T{}", workers) / "Local";
        int appended = 0;
        // Every rename of the source (the rename road's try, then the backup)
        // comes after one more acknowledged write.
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from == source) {
                std::ofstream(source / "a.txt", std::ios::app) << "+" << ++appended;
                // Longer each time, so the test does not rest on the clock's resolution.
                write_file(source / "sub" / "new.txt", std::string(static_cast<std::size_t>(appended), 'L'));
            }
            return std::nullopt;
        });

        ASSERT_TRUE(relocate(source, kind_root, workers));

        EXPECT_EQ(appended, 2);
        EXPECT_EQ(read_file(kind_root / "Foo" / "a.txt"), "alpha+1+2");
        EXPECT_EQ(read_file(kind_root / "Foo" / "sub" / "new.txt"), "LL");
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(is_empty_or_missing(backups()));
    }
}

// Nothing old is deleted before the target's file system was flushed; a
// flush or final sync that fails puts everything back and says why.
// What the old folder lost after its copy (a program deleting its lock or
// temporary files) goes from this move's own copy too, and from the copy an
// earlier attempt left (the only kind of existing target a move resumes).
TEST_F(MoveSafety, WhatTheOldFolderLostAfterItsCopyGoesFromItsOwnCopy) {
    struct Case {
        std::string name;
        bool target_there_before;
    };
    for (const Case& c : {Case{"staged", false}, Case{"earlier_target", true}}) {
        SCOPED_TRACE(c.name);
        fake.clear_faults();
        auto source = make_source(disk / c.name / "Foo");
        auto kind_root = other / c.name / "Local";
        if (c.target_there_before) {
            write_file(kind_root / "Foo" / "stale.txt", "lost by the old folder before this attempt");
            record_own_copy(source, kind_root);
        }
        // The source's last rename is the backup's (the staged road tries a rename first).
        const int backup_rename = c.target_there_before ? 1 : 2;
        int renames = 0;
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from == source && ++renames == backup_rename) {
                fs::remove(source / "a.txt");
                fs::remove_all(source / "sub" / "deep");
            }
            return std::nullopt;
        });

        ASSERT_TRUE(relocate(source, kind_root));

        EXPECT_EQ(renames, backup_rename);
        EXPECT_FALSE(fs::exists(kind_root / "Foo" / "a.txt"));
        EXPECT_FALSE(fs::exists(kind_root / "Foo" / "sub" / "deep"));
        EXPECT_FALSE(fs::exists(kind_root / "Foo" / "stale.txt"));
        EXPECT_EQ(file_bytes(kind_root / "Foo" / "sub"), 1'500'000u);
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(is_empty_or_missing(backups()));
    }
}

TEST_F(MoveSafety, AFailedFlushOrFinalSyncKeepsTheOldFolder) {
    struct Case {
        std::string name;
        Op op;
        std::string prefix;
    };
    const std::vector<Case> cases{
        {"flush", Op::flush_file_system, "写入目标磁盘失败: "},
        {"final sync", Op::list_folder, "同步迁移期间的改动失败: "},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_faults();
        auto source = make_source(disk / fmt::format("L{}", n) / "Foo");
        auto kind_root = other / fmt::format("T{}", n++) / "Local";
        const Error full = Error::os(28, ErrorClass::other, "No space left on device (os error 28)");
        // The final sync lists the backup; the flush is of the target.
        fake.fail_when(c.op, [&](const fs::path& p) -> std::optional<Error> {
            if (c.op == Op::list_folder && !p.string().starts_with(backups().string())) return std::nullopt;
            return full;
        });

        auto moved = relocate(source, kind_root);
        fake.clear_faults();

        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message(), c.prefix + full.message());
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
        EXPECT_TRUE(holds_reference(source));
        EXPECT_TRUE(holds_reference(kind_root / "Foo"));
        EXPECT_TRUE(is_empty_or_missing(backups()));
    }
}

TEST_F(MoveSafety, TheTargetIsFlushedOnceBeforeTheBackupGoes) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    std::vector<std::string> order;
    fake.fail_when(Op::flush_file_system, [&](const fs::path& p) -> std::optional<Error> {
        order.push_back("flush " + path_text(p));
        return std::nullopt;
    });
    fake.fail_when(Op::remove_folder, [&](const fs::path& p) -> std::optional<Error> {
        if (p.string().starts_with(backups().string())) order.push_back("delete");
        return std::nullopt;
    });

    ASSERT_TRUE(relocate(source, kind_root));

    ASSERT_GT(order.size(), 1u);
    EXPECT_EQ(order.front(), "flush " + path_text(kind_root / "Foo"));
    EXPECT_EQ(order.back(), "delete");
    // Once before the old folder is renamed away, once after the last pass.
    EXPECT_EQ(fake.calls(Op::flush_file_system), 2);
}

// An application recreating its folder while the link is placed: what it
// made is set aside and named, the data goes back, nothing is deleted.
TEST_F(MoveSafety, AFolderThatReappearsAtTheOldPlaceIsSetAsideNotDeleted) {
    struct Case {
        std::string name;
        bool cross_device;
    };
    for (const Case& c : {Case{"rename road", false}, Case{"staged road", true}}) {
        SCOPED_TRACE(c.name);
        fake.clear_faults();
        TempDir here;
        auto source = make_source(here / "Local" / "Foo");
        auto kind_root = (c.cross_device ? other / c.name : here / "T") / "Local";
        fake.fail_when(Op::create_symlink, [&](const fs::path& link) -> std::optional<Error> {
            if (link == source) write_file(source / "fresh.txt", "made by the application");
            return std::nullopt;
        });

        auto moved = relocate(source, kind_root);
        fake.clear_faults();

        const fs::path aside = here / "Local" / fmt::format("Foo.velmora_new_{}", fixed_now);
        ASSERT_FALSE(moved);
        EXPECT_NE(moved.error().message().find(path_text(aside)), std::string::npos) << moved.error().message();
        EXPECT_EQ(read_file(aside / "fresh.txt"), "made by the application");
        // The staged road goes on to link the subfolders one by one; the data
        // is whole wherever it is read from.
        EXPECT_EQ(read_file(source / "sub" / "deep" / "c.txt"), "gamma");
        EXPECT_EQ(read_file(source / "a.txt"), "alpha");
        if (c.cross_device) EXPECT_TRUE(holds_reference(kind_root / "Foo"));
        else EXPECT_TRUE(holds_reference(source));
        EXPECT_TRUE(logged(fmt::format("set aside what appeared at {} -> {}", path_text(source), path_text(aside))));
        EXPECT_TRUE(is_empty_or_missing(backups()));
    }
}

// The old copy cannot be deleted after the link is in place: the move
// stands, its result names what stayed and why, and the next start (or a
// move or move back of the folder before it) deletes it.
TEST_F(MoveSafety, ABackupThatCannotBeDeletedIsToldAndDeletedLater) {
    enum class Later { next_start, move_again, move_back };
    for (const Later later : {Later::next_start, Later::move_again, Later::move_back}) {
        const std::string name = later == Later::next_start ? "Start" : later == Later::move_again ? "Again" : "Back";
        SCOPED_TRACE(name);
        auto source = make_source(disk / "Local" / name);
        auto kind_root = other / "Local";
        refuse_deleting_backups();
        const CopySettings settings{tx, pause, 1, AutoKill::no, no_cancel};
        auto moved = relocate_folder_reporting(source, kind_root, settings);
        fake.clear_faults();

        ASSERT_TRUE(moved) << moved.error().message();
        EXPECT_TRUE(links_to(source, kind_root / name));
        EXPECT_TRUE(holds_reference(kind_root / name));
        auto record = find_record(source);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->step, JournalStep::done);
        const auto listed = kept_copies();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].folder, source);
        const fs::path kept = listed[0].copy;
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_TRUE(chinese_text(moved->backup_kept).starts_with(path_text(kept) + ": Operation not permitted"))
            << chinese_text(moved->backup_kept);

        if (later == Later::move_back) {
            auto back = move_back(source, settings);
            ASSERT_TRUE(back) << back.error().message();
            EXPECT_TRUE(holds_reference(source));
            EXPECT_FALSE(find_record(source));
        } else if (later == Later::move_again) {
            auto again = relocate_folder_reporting(source, kind_root, settings);
            ASSERT_TRUE(again) << again.error().message();
            EXPECT_TRUE(links_to(source, kind_root / name));
            EXPECT_TRUE(holds_reference(kind_root / name));
        } else {
            EXPECT_TRUE(recover_moves().empty()) << "a copy that goes needs no word";
            EXPECT_TRUE(holds_reference(kind_root / name));
            ASSERT_TRUE(find_record(source));
        }
        EXPECT_FALSE(fs::exists(kept));
        EXPECT_TRUE(kept_copies().empty());
        EXPECT_TRUE(recover_moves().empty()) << "nothing is left to finish";
    }
}

// A kept old copy stays listed until it is really gone, even through a move
// back that cannot delete it either, and each start says again why.
TEST_F(MoveSafety, AKeptCopyStaysListedThroughAMoveBackAndEachStartSaysWhy) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    refuse_deleting_backups();
    const CopySettings settings{tx, pause, 1, AutoKill::no, no_cancel};
    ASSERT_TRUE(relocate_folder_reporting(source, kind_root, settings));
    ASSERT_EQ(kept_copies().size(), 1u);
    const fs::path kept = kept_copies()[0].copy;

    auto back = move_back(source, settings);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(holds_reference(source));
    EXPECT_FALSE(find_record(source));
    ASSERT_TRUE(fs::exists(kept));

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const auto notes = recover_moves();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].outcome, RecoveryOutcome::kept_copy);
        EXPECT_EQ(notes[0].folder, kept);
        const std::string detail = chinese_text(notes[0].detail);
        EXPECT_NE(detail.find("Operation not permitted"), std::string::npos) << detail;
        EXPECT_EQ(recovery_text(notes[0]), fmt::format("旧副本仍无法删除，下次启动时再试: {}: {}", path_text(kept), detail));
        set_language(Language::English);
        EXPECT_TRUE(recovery_text(notes[0]).starts_with("An old copy still cannot be deleted"));
        set_language(Language::Chinese);
    }

    fake.clear_faults();
    EXPECT_TRUE(recover_moves().empty());
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_TRUE(holds_reference(source));
}

// The target copy a move back cannot delete (a read-only target drive, say)
// is listed like an old copy of a move out: a later move of the folder
// elsewhere does not forget it, and each start says why it is still there.
TEST_F(MoveSafety, ATargetCopyAMoveBackCannotDeleteStaysListed) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    const CopySettings settings{tx, pause, 1, AutoKill::no, no_cancel};
    ASSERT_TRUE(relocate_folder_reporting(source, kind_root, settings));
    const fs::path target = kind_root / "Foo";
    fake.fail_when(Op::remove_folder, [&](const fs::path& p) -> std::optional<Error> {
        if (p != target) return std::nullopt;
        return Error::os(EROFS, ErrorClass::other, "Read-only file system");
    });

    auto back = move_back(source, settings);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_TRUE(holds_reference(source));
    EXPECT_FALSE(find_record(source));
    ASSERT_EQ(kept_copies().size(), 1u);
    EXPECT_EQ(kept_copies()[0].copy, target);
    // Told at once, not only at the next start.
    const std::string kept = chinese_text(back->backup_kept);
    EXPECT_TRUE(kept.starts_with(path_text(target) + ": ")) << kept;
    EXPECT_NE(kept.find("Read-only file system"), std::string::npos) << kept;

    // A move to the same root meets it: refused as the copy it is, nothing written.
    auto again = relocate_folder_reporting(source, kind_root, settings);
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().message().find("迁回后未能删除的旧副本"), std::string::npos) << again.error().message();
    EXPECT_TRUE(holds_reference(source));
    EXPECT_FALSE(fs::is_symlink(source));

    ASSERT_TRUE(relocate_folder_reporting(source, other / "Elsewhere" / "Local", settings));
    const auto notes = recover_moves();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].outcome, RecoveryOutcome::kept_copy);
    EXPECT_EQ(notes[0].folder, target);

    fake.clear_faults();
    EXPECT_TRUE(recover_moves().empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_TRUE(holds_reference(other / "Elsewhere" / "Local" / "Foo"));
}

// After a partial child-link fallback the next run finishes the folder.
TEST_F(MoveSafety, ARerunAfterAChildLinkFallbackCompletes) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    fake.fail_path(Op::create_symlink, source, windows_error(ErrorClass::access_denied));
    auto first = relocate(source, kind_root);
    ASSERT_FALSE(first);
    ASSERT_TRUE(links_to(source / "sub", kind_root / "Foo" / "sub"));
    fake.clear_faults();

    for (std::size_t workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        auto again = relocate(source, kind_root, workers);

        ASSERT_TRUE(again) << again.error().message();
        EXPECT_EQ(*again, MoveRoad::incremental);
        EXPECT_TRUE(links_to(source, kind_root / "Foo"));
        EXPECT_TRUE(holds_reference(kind_root / "Foo"));
    }
}

TEST_F(MoveSafety, AFailedIncrementalCopyIsLoggedWithItsCause) {
    auto source = make_source(disk / "Local" / "Foo");
    auto kind_root = other / "Local";
    fs::create_directories(kind_root / "Foo");
    record_own_copy(source, kind_root);
    const Error full = Error::os(28, ErrorClass::other, "No space left on device (os error 28)");
    fake.fail_path(Op::open_read, source / "a.txt", full);

    auto moved = relocate(source, kind_root);

    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(),
              fmt::format("增量复制失败: 复制文件失败: {}: {}", path_text(source / "a.txt"), full.message()));
    EXPECT_TRUE(logged(fmt::format("incremental copy failed: 复制文件失败: {}: {}", path_text(source / "a.txt"),
                                   full.message())));
    EXPECT_TRUE(holds_reference(source));
}

// The disk fills up during a copy, out or back: the failure names the file
// it stopped at and the system's cause, and the data stays where it was.
TEST_F(MoveSafety, ACopyThatFillsTheDiskNamesTheFile) {
    enum class Road { staged, incremental, back };
    const Error full = Error::os(28, ErrorClass::other, "No space left on device (os error 28)");
    for (const Road road : {Road::staged, Road::incremental, Road::back}) {
        const std::string name = road == Road::staged ? "Staged" : road == Road::incremental ? "Incr" : "Back";
        SCOPED_TRACE(name);
        auto source = make_source(disk / "Local" / name);
        auto kind_root = other / "Local";
        const fs::path target = kind_root / name;
        if (road == Road::incremental) {
            fs::create_directories(target);
            record_own_copy(source, kind_root);
        }
        if (road == Road::back) {
            ASSERT_TRUE(relocate(source, kind_root));
        }
        // The file the copy reads when the disk it writes to is full.
        const fs::path file = (road == Road::back ? target : source) / "sub" / "big.bin";
        const fs::path written_side = road == Road::back ? disk.path() : other.path();
        fake.fail_when(Op::file_write, [&](const fs::path& p) -> std::optional<Error> {
            if (p.filename() != "big.bin" || !p.string().starts_with(written_side.string())) return std::nullopt;
            return full;
        });

        std::string message;
        if (road == Road::back) {
            auto [tx, rx] = make_channel<WorkerEvent>();
            const PauseFlag pause = make_pause_flag();
            const CancelFlag cancel = make_cancel_flag();
            auto back = move_back(source, CopySettings{tx, pause, 1, AutoKill::no, cancel});
            ASSERT_FALSE(back);
            message = back.error().message();
        } else {
            auto moved = relocate(source, kind_root);
            ASSERT_FALSE(moved);
            message = moved.error().message();
        }
        fake.clear_faults();

        EXPECT_NE(message.find(path_text(file)), std::string::npos) << message;
        EXPECT_NE(message.find(full.message()), std::string::npos) << message;
        EXPECT_TRUE(holds_reference(road == Road::back ? target : source));
    }
}

// Names near the file system's limit still get a backup and a staging
// folder, with the stamp that keeps them apart.
TEST_F(MoveSafety, LongFolderNamesAreMovedWithBackupNamesThatFit) {
    const std::string han = "数";  // three bytes
    const std::vector<std::string> names{
        std::string(233, 'a'), std::string(247, 'b'), std::string(255, 'c'),
        std::string(4, 'd') + [&] {
            std::string s;
            for (int i = 0; i < 83; ++i) s += han;
            return s;
        }(),  // 253 bytes, cut inside no character
    };
    int n = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name.size());
        close_log_for_tests();
        fs::remove_all(home / "kestrun");
        auto source = make_source(disk / fmt::format("L{}", n) / name);
        auto kind_root = other / fmt::format("T{}", n++) / "Local";

        auto moved = relocate(source, kind_root);

        ASSERT_TRUE(moved) << moved.error().message();
        EXPECT_TRUE(links_to(source, kind_root / name));
        EXPECT_TRUE(holds_reference(kind_root / name));
        EXPECT_TRUE(is_empty_or_missing(backups()));
        EXPECT_EQ(names_in(kind_root), std::vector<std::string>{name});
        EXPECT_TRUE(logged_starting("remove backup ok "));
    }
}

TEST(FittedName, KeepsTheSuffixWholeAndLongNamesApart) {
    const std::string stamp = ".velmora_bak_1700000000_12";
    EXPECT_EQ(fitted_name("Foo", stamp), "Foo" + stamp);
    const std::string a = std::string(240, 'x') + "a";
    const std::string b = std::string(240, 'x') + "b";
    const std::string fa = fitted_name(a, stamp);
    const std::string fb = fitted_name(b, stamp);
    EXPECT_LE(fa.size(), name_limit);
    EXPECT_TRUE(fa.ends_with(stamp));
    EXPECT_NE(fa, fb);
    EXPECT_EQ(fa, fitted_name(a, stamp));  // the same in every run

    std::string han;
    for (int i = 0; i < 90; ++i) han += "数";
    const std::string fh = fitted_name(han, stamp);
    EXPECT_LE(fh.size(), name_limit);
    const std::string kept = fh.substr(0, fh.find('~'));
    EXPECT_EQ(kept.size() % 3, 0u);  // whole characters only
    EXPECT_TRUE(han.starts_with(kept));
}

// A confirmed close during a move: the copy stops at the next file, the
// staging copy goes, the old folder stays.
TEST_F(MoveSafety, ACancelledMoveStopsTheCopyAndRemovesItsStagingFolder) {
    for (std::size_t workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        fake.clear_faults();
        auto source = make_source(disk / fmt::format("L{}", workers) / "Foo");
        for (int i = 0; i < 40; ++i) write_file(source / "many" / fmt::format("f{}.txt", i), "x");
        auto kind_root = other / fmt::format("T{}", workers) / "Local";
        CancelFlag cancel = make_cancel_flag();
        std::atomic<int> opened{0};
        fake.fail_when(Op::open_read, [&](const fs::path&) -> std::optional<Error> {
            if (++opened == 3) cancel.set(true);
            return std::nullopt;
        });

        auto moved = relocate(source, kind_root, workers, cancel);
        fake.clear_faults();

        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message(), "迁移已取消");
        EXPECT_TRUE(moved.error().is(FailureKind::cancelled));
        EXPECT_LT(opened.load(), 30);
        EXPECT_FALSE(fs::exists(kind_root / "Foo.partial"));
        EXPECT_FALSE(fs::exists(kind_root / ".Foo.partial.quorvane"));
        EXPECT_FALSE(fs::exists(kind_root / "Foo"));
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(source)));
        EXPECT_TRUE(logged(fmt::format("move cancelled, staging removed {}", path_text(kind_root / "Foo.partial"))));
    }
}

}  // namespace qv::test
