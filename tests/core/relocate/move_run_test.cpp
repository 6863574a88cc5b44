#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "core/format.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/move.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/checks/target_roots.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/fs_abilities.h"
#include "core/i18n/i18n.h"

namespace qv::test {

namespace {

// Events as short texts, so a whole run reads as one list.
std::string describe(const WorkerEvent& e) {
    if (auto* s = std::get_if<MoveStarted>(&e)) return fmt::format("started {}", s->total_bytes);
    if (auto* m = std::get_if<ItemMoved>(&e)) {
        if (m->skipped_specials > 0) return fmt::format("moved {}, {} skipped", m->index, m->skipped_specials);
        return fmt::format("moved {}", m->index);
    }
    if (auto* err = std::get_if<MoveError>(&e))
        return "error " + (err->index ? fmt::format("#{} ", *err->index) : "") + err->message;
    if (std::holds_alternative<MoveFinished>(e)) return "finished";
    if (auto* k = std::get_if<ProgramEnded>(&e)) return fmt::format("ended {} {}", k->process.name, k->process.pid);
    if (auto* d = std::get_if<EarlierCopyDeleted>(&e)) return "deleted " + path_text(d->copy.filename());
    if (auto* f = std::get_if<ItemFreed>(&e))
        return f->backup_kept.empty() ? fmt::format("freed {}", f->index) : fmt::format("kept {}", f->index);
    return "other";
}

// The old copies' ends come from another thread, at no fixed place among
// the rest: only the tests of that thread ask for them.
std::vector<std::string> run_events(const std::vector<WorkerEvent>& events, bool with_freed = false) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (std::holds_alternative<MoveProgress>(e) || std::holds_alternative<MovePhase>(e) ||
            std::holds_alternative<StepProgress>(e) || std::holds_alternative<FreeingProgress>(e))
            continue;
        if (std::holds_alternative<ItemFreed>(e) && !with_freed) continue;
        out.push_back(describe(e));
    }
    return out;
}

// The size of 100 is a filler for tests that do not depend on it; the room check does weigh it, so
// a test about room sets its own.
MoveItem item(std::size_t index, const fs::path& path, RootKind kind = RootKind::Local) {
    return MoveItem{index, FolderItem{path, path_text(path.filename()), 100, kind}};
}

}  // namespace

class MoveRun : public MoveFixture {
protected:
    MoveOptions options(std::vector<MoveItem> items, const fs::path& target_root) {
        MoveOptions o;
        o.events = tx;
        o.items = std::move(items);
        o.target_root = target_root;
        o.ui = [this] { ++redraws; };
        o.pause_flag = make_pause_flag();
        o.total_bytes = 300;
        return o;
    }
    std::vector<std::string> run(MoveOptions o, bool with_freed = false) {
        tx.close();
        run_move(std::move(o));
        return run_events(drain(rx), with_freed);
    }

    EventSender tx;
    EventReceiver rx;
    // Atomic, because the callback counts on whichever thread the run uses.
    std::atomic<int> redraws{0};
    TempDir shm = TempDir::on_shm();

    // The channel is made anew for each test, after the base fixture is ready.
    void SetUp() override {
        MoveFixture::SetUp();
        std::tie(tx, rx) = make_channel<WorkerEvent>();
    }
};

TEST_F(MoveRun, EmptyItemListStartsAndFinishesAndCreatesNothing) {
    auto o = options({}, shm / "AppData");
    o.total_bytes = 0;
    EXPECT_EQ(run(std::move(o)), (std::vector<std::string>{"started 0", "finished"}));
    // One redraw for the run, not one for each of the two events.
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(fs::exists(shm / "AppData"));
}

// Roaming comes first in the list and its root would be fine, yet neither item is moved and no
// Roaming folder appears. The roots of the kinds in use are therefore checked together before any
// is created.
TEST_F(MoveRun, KindRootThatIsAFileStopsTheRunBeforeAnyItem) {
    auto local = make_source(disk / "Local" / "Foo");
    auto roaming = make_source(disk / "Roaming" / "Bar");
    write_file(shm / "AppData" / "Local", "not a folder");

    auto events = run(options({item(0, roaming, RootKind::Roaming), item(1, local)}, shm / "AppData"));

    const std::string text =
        fmt::format("目标根目录不是文件夹：{}\n建议：选择一个新的目标根目录（例如 {}），或删除/更名该路径后重试",
                    path_text(shm / "AppData" / "Local"), path_text(default_target_root()));
    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "error " + text, "finished"}));
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(fs::exists(shm / "AppData" / "Roaming"));
    EXPECT_TRUE(holds_reference(local));
    EXPECT_TRUE(holds_reference(roaming));
}

// A target root other accounts can open is told in the log as the move
// starts, as well as in the panel; a private one is not.
TEST_F(MoveRun, ATargetRootOpenToOtherAccountsIsLoggedAtTheStart) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "private");
        const fs::path root = shm / (open ? "Open" : "Private");
        fake.set_lets_others_in(open);
        std::tie(tx, rx) = make_channel<WorkerEvent>();
        auto o = options({}, root);
        o.total_bytes = 0;
        run(std::move(o));
        EXPECT_EQ(logged("target root lets other accounts in " + path_text(root)), open);
    }
}

TEST_F(MoveRun, AFailedItemIsReportedWithItsNameAndTheOthersGoOn) {
    auto gone = disk / "Roaming" / "Gone";
    auto foo = make_source(disk / "Roaming" / "Foo");
    auto bar = make_source(disk / "Roaming" / "Bar");

    // The indexes 3, 5 and 7 are not positions in the list: events must carry the number given
    // with the item, so that a result reaches the right row.
    auto events = run(options({item(3, foo, RootKind::Roaming), item(5, gone, RootKind::Roaming),
                               item(7, bar, RootKind::Roaming)},
                              shm / "AppData"));

    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "moved 3",
                                                fmt::format("error #5 Gone 失败: 源路径不存在: {}", path_text(gone)),
                                                "moved 7", "finished"}));
    EXPECT_TRUE(holds_reference(shm / "AppData" / "Roaming" / "Foo"));
    EXPECT_TRUE(holds_reference(shm / "AppData" / "Roaming" / "Bar"));
    EXPECT_FALSE(fs::exists(shm / "AppData" / "Local"));  // only the kinds present
}

TEST_F(MoveRun, ErrorTextNamesTheSystemsCauseOnce) {
    auto foo = make_source(disk / "Local" / "Foo");
    fake.fail_path(Op::open_read, foo / "a.txt", windows_error(ErrorClass::other));

    auto events = run(options({item(0, foo)}, shm / "AppData"));

    EXPECT_EQ(events, (std::vector<std::string>{
                          "started 300",
                          fmt::format("error #0 Foo 失败: 文件复制失败: 复制文件失败: {}: {}", path_text(foo / "a.txt"),
                                      windows_error(ErrorClass::other).message()),
                          "finished"}));
}

// The window says the same in English: every part of the chain in English,
// the folder's name and the file's path whole, the system's words as given.
TEST_F(MoveRun, TheFailureIsAValueTheWindowRendersInEitherLanguage) {
    auto foo = make_source(disk / "Local" / "Fo{}o");
    fake.fail_path(Op::open_read, foo / "a.txt", windows_error(ErrorClass::other));
    auto o = options({item(0, foo)}, shm / "AppData");
    tx.close();
    run_move(std::move(o));
    const MoveError* error = nullptr;
    const auto events = drain(rx);
    for (const auto& e : events)
        if (const auto* m = std::get_if<MoveError>(&e)) error = m;
    ASSERT_NE(error, nullptr) << ::testing::PrintToString(run_events(events));
    const std::string os = windows_error(ErrorClass::other).message();
    EXPECT_EQ(render(error->text, Language::Chinese), error->message);
    EXPECT_EQ(render(error->text, Language::English),
              fmt::format("Fo{{}}o failed: Copying the files failed: Copying a file failed: {}: {}",
                          path_text(foo / "a.txt"), os));
}

// A confirmed close: the folder under way stops and cleans up, the rest are
// not started, and the run still finishes.
TEST_F(MoveRun, ACancelledRunStopsTheItemUnderWayAndStartsNoOther) {
    auto foo = make_source(disk / "Local" / "Foo");
    auto bar = make_source(disk / "Local" / "Bar");
    auto o = options({item(0, foo), item(1, bar)}, shm / "AppData");
    CancelFlag cancel = o.cancel_flag;
    fake.fail_when(Op::open_read, [&](const fs::path&) -> std::optional<Error> {
        cancel.set(true);
        return std::nullopt;
    });

    auto events = run(std::move(o));

    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "error #0 Foo 失败: 迁移已取消", "finished"}));
    EXPECT_TRUE(holds_reference(foo));
    EXPECT_TRUE(holds_reference(bar));
    EXPECT_FALSE(fs::exists(shm / "AppData" / "Local" / "Foo.partial"));
    EXPECT_TRUE(logged("move cancelled, 1 folder(s) not started"));
}

TEST_F(MoveRun, AutoKillTerminatesLockingProcessesBeforeEachItemEvenOnTheRenameRoad) {
    auto foo = make_source(disk / "Local" / "Foo");
    write_file(foo / "lock", "");
    bool source_still_in_place = false;
    fake.set_pids_holding([&](const fs::path& file) -> Result<std::vector<std::uint32_t>> {
        source_still_in_place = !is_link(foo);
        if (file.filename() == "lock") return std::vector<std::uint32_t>{4242, 17};
        return std::vector<std::uint32_t>{};
    });
    fake.set_process_names({{4242, "chromium"}, {17, "sh"}});
    auto o = options({item(0, foo)}, disk / "AppData");  // same file system: rename road
    o.auto_kill = AutoKill::yes;

    auto events = run(std::move(o));

    // Each program ended is named to the window and in the log.
    EXPECT_EQ(events,
              (std::vector<std::string>{"started 300", "ended sh 17", "ended chromium 4242", "moved 0", "finished"}));
    EXPECT_TRUE(logged("auto_kill ended chromium (pid 4242)"));
    EXPECT_TRUE(source_still_in_place);
    EXPECT_EQ(fake.terminated(), (std::vector<std::uint32_t>{17, 4242}));
    EXPECT_TRUE(fake.sleeps().empty());  // no pause here: the move goes on at once
}

// An old copy an earlier move of the folder had to keep goes as the folder
// moves again, and the window hears of it.
TEST_F(MoveRun, AnOldCopyLeftByAnEarlierMoveIsDeletedAndTold) {
    auto foo = make_source(disk / "Local" / "Foo");
    const fs::path left = disk / "Foo.velmora_bak_1";
    write_file(left / "old.bin", "old");
    ASSERT_TRUE(remember_kept_copy({foo, left}));

    auto events = run(options({item(0, foo)}, disk / "AppData"));

    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "deleted Foo.velmora_bak_1", "moved 0", "finished"}));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(kept_copies().empty());
}

TEST_F(MoveRun, FailingLockLookupOrTerminationIsSilent) {
    auto foo = make_source(disk / "Local" / "Foo");
    write_file(foo / "lock", "");
    fake.set_pids_holding([](const fs::path&) -> Result<std::vector<std::uint32_t>> {
        return std::vector<std::uint32_t>{9};
    });
    fake.fail_always(Op::terminate_process, ErrorClass::access_denied);
    auto o = options({item(0, foo)}, disk / "AppData");
    o.auto_kill = AutoKill::yes;

    EXPECT_EQ(run(std::move(o)), (std::vector<std::string>{"started 300", "moved 0", "finished"}));
}

TEST_F(MoveRun, RunEndsWhenTheWindowIsGone) {
    auto foo = make_source(disk / "Local" / "Foo");
    auto bar = make_source(disk / "Local" / "Bar");
    auto baz = make_source(disk / "Local" / "Baz");
    // The window closes while the second item is being moved.
    fake.fail_when(Op::read_metadata, [&](const fs::path& p) -> std::optional<Error> {
        if (p == bar) rx.close();
        return std::nullopt;
    });
    auto o = options({item(0, foo), item(1, bar), item(2, baz)}, disk / "AppData");
    tx.close();

    run_move(std::move(o));

    EXPECT_TRUE(is_link(foo));
    EXPECT_TRUE(is_link(bar));
    EXPECT_TRUE(holds_reference(baz));  // never touched
    EXPECT_EQ(redraws, 0);
}

// The first event already finds no receiver, so the run ends before the target root is created.
TEST_F(MoveRun, NoReceiverFromTheStartTouchesNothing) {
    auto foo = make_source(disk / "Local" / "Foo");
    rx.close();
    run(options({item(0, foo)}, disk / "AppData"));
    EXPECT_TRUE(holds_reference(foo));
    EXPECT_FALSE(fs::exists(disk / "AppData"));
}

TEST_F(MoveRun, ChildFallbackReportsHowManySubfoldersWereLinked) {
    // Five subfolders; the whole-folder link fails and three children cannot be backed up.
    auto foo = disk / "Local" / "Foo";
    for (auto child : {"c1", "c2", "c3", "c4", "c5"}) write_file(foo / child / "f.txt", child);
    write_file(foo / "top.txt", "stays");
    fs::create_directories(disk / "elsewhere");
    make_dir_link(disk / "elsewhere", foo / "already-a-link");
    const Error denied = windows_error(ErrorClass::access_denied);
    fake.fail_path(Op::create_symlink, foo, denied);
    for (auto child : {"c2", "c4", "c5"}) fake.fail_path(Op::rename_entry, foo / child, windows_error(ErrorClass::other));

    auto events = run(options({item(0, foo)}, shm / "AppData"));

    const std::string mklink = fmt::format("mklink 失败: {}", denied.message());
    EXPECT_EQ(events, (std::vector<std::string>{
                          "started 300",
                          fmt::format("error #0 Foo 失败: 根目录创建软链接失败（{}），但已对 2/5 个子目录创建软链接（见日志）",
                                      mklink),
                          "finished"}));
    const auto target = shm / "AppData" / "Local" / "Foo";
    EXPECT_TRUE(links_to(foo / "c1", target / "c1"));
    EXPECT_TRUE(links_to(foo / "c3", target / "c3"));
    EXPECT_EQ(read_file(foo / "c2" / "f.txt"), "c2");
    EXPECT_EQ(read_file(foo / "top.txt"), "stays");
    EXPECT_TRUE(logged(fmt::format("root junction failed: {}", mklink)));
    EXPECT_TRUE(logged(fmt::format("child junction ok {} -> {}", path_text(foo / "c1"), path_text(target / "c1"))));
    EXPECT_TRUE(logged_starting(fmt::format("child junction failed {}: 备份源目录失败: ", path_text(foo / "c2"))));
}

// Each row carries the size its scan found: the room check weighs that
// figure instead of walking the folder again.
TEST_F(MoveRun, TheRoomCheckWeighsTheSizeTheScanFound) {
    auto foo = make_source(disk / "Local" / "Foo");
    MoveItem row = item(0, foo);
    row.folder.size = file_bytes(foo) + 4096;
    const std::uint64_t free = file_bytes(foo) + 4095;  // room for the files, not for the scan's figure
    report_free(free);

    auto events = run(options({row}, shm / "AppData"));

    const std::string short_of_room =
        fmt::format("目标磁盘空间不足: 需要 {}，可用 {}（{}）。请释放空间，或另选目标根目录", format_size(row.folder.size), format_size(free),
                    path_text(shm / "AppData" / "Local"));
    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "error #0 Foo 失败: " + short_of_room, "finished"}));
    EXPECT_TRUE(holds_reference(foo));
}

// Sockets cannot be copied and go with the old folder: the item's result
// and the log say how many, on the road that copies and on the one that
// only renames (nothing is lost there, nothing is told).
TEST_F(MoveRun, SocketsLeftOutOfACopyAreCountedInTheItemsResultAndTheLog) {
    QV_NEEDS(can_make_special_files, "sockets in folders");
    auto copied = make_source(disk / "Local" / "Foo");
    make_socket(copied / "s1");
    make_socket(copied / "sub" / "s2");
    auto renamed = make_source(disk / "Roaming" / "Bar");
    make_socket(renamed / "s3");

    auto events = run(options({item(0, copied)}, shm / "AppData"));
    auto same_disk = options({item(1, renamed, RootKind::Roaming)}, disk / "AppData");
    std::tie(tx, rx) = make_channel<WorkerEvent>();
    same_disk.events = tx;
    auto same_disk_events = run(std::move(same_disk));

    EXPECT_EQ(events, (std::vector<std::string>{"started 300", "moved 0, 2 skipped", "finished"}));
    EXPECT_TRUE(logged(fmt::format("move_and_link {} left out 2 sockets or devices", path_text(copied))));
    EXPECT_TRUE(holds_reference(shm / "AppData" / "Local" / "Foo"));
    EXPECT_EQ(same_disk_events, (std::vector<std::string>{"started 300", "moved 1", "finished"}));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(disk / "AppData" / "Roaming" / "Bar" / "s3")));
}

// The old place stands empty from the last pass until the link is placed,
// so those steps run through a pause. A pause holds only the copy: the old
// copy, with the link in place, is deleted behind the run while paused. The
// steps are told in their order.
TEST_F(MoveRun, APauseDoesNotHoldTheFreeingOfTheOldCopy) {
    auto foo = make_source(disk / "Local" / "Foo");
    auto o = options({item(0, foo)}, shm / "AppData");
    PauseFlag pause = o.pause_flag;
    // The user pauses while the link is being placed.
    fake.fail_when(Op::create_symlink, [&](const fs::path&) -> std::optional<Error> {
        pause.set(true);
        return std::nullopt;
    });
    std::thread mover([o = std::move(o)]() mutable { run_move(std::move(o)); });
    tx.close();
    // Should the freeing wait for a resume after all, the test still ends.
    std::atomic<bool> over{false};
    std::thread resumer([&] {
        for (int i = 0; i < 200 && !over; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pause.set(false);
    });

    std::vector<MoveStep> steps;
    bool freed_while_paused = false;
    while (auto e = rx.recv()) {
        if (auto* phase = std::get_if<MovePhase>(&*e)) steps.push_back(phase->step);
        if (std::holds_alternative<ItemFreed>(*e)) freed_while_paused = pause.is_set();
    }
    over = true;
    resumer.join();
    mover.join();

    EXPECT_EQ(steps, (std::vector<MoveStep>{MoveStep::last_pass, MoveStep::linking}));
    EXPECT_TRUE(freed_while_paused);
    EXPECT_TRUE(links_to(foo, shm / "AppData" / "Local" / "Foo"));
    EXPECT_TRUE(holds_reference(shm / "AppData" / "Local" / "Foo"));
    EXPECT_TRUE(is_empty_or_missing(backups()));
}

// The freeing of the old copy, behind the run, tells how far it is: the bytes
// of its files gone, rising to the whole, each report before the folder's
// ItemFreed. A tree of 1,200 one-byte files in 3 folders.
TEST_F(MoveRun, TheFreeingOfTheOldCopyTellsItsProgress) {
    const fs::path many = disk / "Local" / "Many";
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 400; ++f) write_file(many / fmt::format("d{}", d) / fmt::format("f{}", f), "x");
    auto o = options({item(0, many)}, shm / "AppData");
    tx.close();
    run_move(std::move(o));
    std::uint64_t freed = 0;
    bool over = false;
    for (const WorkerEvent& e : drain(rx)) {
        if (auto* step = std::get_if<FreeingProgress>(&e)) {
            EXPECT_FALSE(over) << "told before the old copy is over";
            EXPECT_EQ(step->index, 0u);
            freed += step->bytes;
        }
        if (auto* end = std::get_if<ItemFreed>(&e)) {
            over = true;
            EXPECT_EQ(end->backup_kept, "");
        }
    }
    EXPECT_TRUE(over);
    EXPECT_EQ(freed, 1200u) << "every file's bytes, once";
    EXPECT_TRUE(links_to(many, shm / "AppData" / "Local" / "Many"));
}

}  // namespace qv::test

namespace qv::test {

// Three folders across file systems, the first one's old copy held up in its
// deletion (through the platform) until the last folder's link stands: the
// copies of the second and third go on meanwhile, in order, and the run ends
// only when every old copy is gone.
class FreeBehind : public MoveRun {
protected:
    void SetUp() override {
        MoveRun::SetUp();
        for (const char* name : {"A", "B", "C"}) sources.push_back(make_source(disk / "Local" / name));
    }

    MoveOptions three() {
        return options({item(0, sources[0]), item(1, sources[1]), item(2, sources[2])}, shm / "AppData");
    }

    // The first file removed from A's old copy waits for C's link (or, should
    // the run never get there, gives up after a while so the test ends).
    void hold_first_deletion(std::function<void()> then = {}) {
        fake.fail_when(Op::remove_file, [this, then](const fs::path& p) -> std::optional<Error> {
            if (p.string().find("A.velmora_bak_") == std::string::npos || held.exchange(true)) return std::nullopt;
            for (int i = 0; i < 300 && !is_link(sources[2]); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released_by_link = is_link(sources[2]);
            if (then) then();
            return std::nullopt;
        });
    }

    fs::path target_of(std::size_t i) const { return shm / "AppData" / "Local" / sources[i].filename(); }

    // The run's events in an order the two threads guarantee: each thread's
    // own in sequence, and the second folder moved before the first old copy
    // is over (the third's ItemMoved and its old copy's end may come either way).
    static void expect_overlapped(const std::vector<std::string>& events, const std::string& end) {
        ASSERT_EQ(events.size(), 8u);
        EXPECT_EQ(events.front(), "started 300");
        EXPECT_EQ(events.back(), "finished");
        std::vector<std::string> moved, ended;
        for (const auto& e : events) (e.starts_with("moved") ? moved : ended).push_back(e);
        EXPECT_EQ(moved, (std::vector<std::string>{"moved 0", "moved 1", "moved 2"}));
        EXPECT_EQ(ended, (std::vector<std::string>{"started 300", end + " 0", end + " 1", end + " 2", "finished"}));
        const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
        EXPECT_LT(at("moved 1"), at(end + " 0"));
        EXPECT_LT(at("moved 1"), at(end + " 1"));
    }

    std::vector<fs::path> sources;
    std::atomic<bool> held{false};
    std::atomic<bool> released_by_link{false};
};

// The same folder twice in one run: moved once, the second refused before
// anything is written, and its old copy freed once, not fought over.
TEST_F(FreeBehind, TheSameFolderTwiceInARunIsMovedOnce) {
    auto events = run(options({item(0, sources[0]), item(1, sources[0])}, shm / "AppData"), true);

    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::count(events.begin(), events.end(), "moved 0"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "freed 0"), 1);
    const auto refused = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.starts_with("error #1") && e.find("同一文件夹给出了两次") != std::string::npos;
    });
    EXPECT_NE(refused, events.end());
    EXPECT_TRUE(links_to(sources[0], target_of(0)));
    EXPECT_TRUE(holds_reference(target_of(0)));
    EXPECT_TRUE(is_empty_or_missing(backups()));
    EXPECT_TRUE(kept_copies().empty());
}

TEST_F(FreeBehind, TheNextFolderCopiesWhileTheOldCopyIsDeleted) {
    hold_first_deletion();

    auto events = run(three(), true);

    EXPECT_TRUE(released_by_link);
    expect_overlapped(events, "freed");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_TRUE(links_to(sources[i], target_of(i))) << i;
        EXPECT_TRUE(holds_reference(target_of(i))) << i;
    }
    EXPECT_TRUE(is_empty_or_missing(backups()));
    EXPECT_TRUE(kept_copies().empty());
}

// The window closed while old copies were still being deleted: what is left
// of them stays listed, and the next start deletes it.
TEST_F(FreeBehind, AStoppedRunLeavesItsOldCopiesListedForTheNextStart) {
    auto o = three();
    CancelFlag cancel = o.cancel_flag;
    hold_first_deletion([cancel] { cancel.set(true); });

    auto events = run(std::move(o), true);

    EXPECT_TRUE(released_by_link);
    expect_overlapped(events, "kept");
    const auto kept = kept_copies();
    ASSERT_EQ(kept.size(), 3u);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].folder, sources[i]);
        EXPECT_TRUE(fs::exists(kept[i].copy)) << i;
    }

    fake.clear_faults();
    (void)recover_moves();
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_TRUE(is_empty_or_missing(backups()));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_TRUE(links_to(sources[i], target_of(i))) << i;
        EXPECT_TRUE(holds_reference(target_of(i))) << i;
    }
}

}  // namespace qv::test
