/*
 * Feeds worker messages to the window state by hand and checks what they leave there: the busy
 * kind, the status line, the byte and time figures, and the mark on each folder's row. A test
 * first puts the state into a phase, by writing its fields or through start_moving, then applies
 * events in the order it is about. The fake move job only records its options, so the tests
 * themselves play the worker, calling apply_event directly or sending through the state's channel
 * and draining it. Elapsed time is simulated by setting the start of the move into the past. The
 * language is held both globally and in the state, so tests that switch it by hand set both.
 */
#include <fmt/format.h>

#include <chrono>
#include <limits>
#include <string>
#include <tuple>

#include "app_fixture.h"
#include "core/format.h"
#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "main/views/progress_panel.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// Two of these are stored in the state and one is derived: `busy` comes from the kind alone.
// `scanning` is separate from the kind because a scan can run while a move is paused, and can
// outlast that move.
struct Busy {
    bool busy;
    BusyKind kind;
    bool scanning;
    bool operator==(const Busy&) const = default;
};

Busy busy_of(const AppState& s) { return {s.busy(), s.busy_kind, s.scanning}; }
// Leaves `b.busy` out, as the state works it out from the kind.
void set_busy(AppState& s, Busy b) {
    s.busy_kind = b.kind;
    s.scanning = b.scanning;
}

class ApplyEventTest : public AppTest {};

// The state is not made anew between rows, so status, figures and errors of earlier rows carry
// over. A row may therefore check only what set_busy has just written.
TEST_F(ApplyEventTest, BusyStateMachineFollowsTheEvents) {
    struct Case {
        const char* name;
        Busy before;
        WorkerEvent event;
        Busy after;
    };
    const Busy scan{true, BusyKind::Scan, true};
    const Busy idle{false, BusyKind::Idle, false};
    const Busy move_scanning{true, BusyKind::Move, true};
    const Busy move{true, BusyKind::Move, false};
    // A move that ended while a scan was still running: the window no longer counts as busy, yet
    // the scan's own end must still clear `scanning`.
    const Busy idle_scanning{false, BusyKind::Idle, true};
    const Case cases[] = {
        {"scan done ends a scan", scan, ScanDone{}, idle},
        {"scan error ends a scan", scan, ScanError{"x"}, idle},
        {"scan done during paused move keeps the move", move_scanning, ScanDone{}, move},
        {"scan error during paused move keeps the move", move_scanning, ScanError{"x"}, move},
        {"scan done after the move finished", idle_scanning, ScanDone{}, idle},
        {"scan error after the move finished", idle_scanning, ScanError{"x"}, idle},
        {"move finished", move, MoveFinished{}, idle},
        {"move finished leaves a scan running", move_scanning, MoveFinished{}, idle_scanning},
        {"scan progress", scan, ScanProgress{"a", 1, 2}, scan},
        {"move started", move, MoveStarted{10}, move},
        {"move progress", move, MoveProgress{5}, move},
        {"item moved", move, ItemMoved{0}, move},
        {"move error", move_scanning, MoveError{"e"}, move_scanning},
        {"relocated listed", move, RelocatedListed{}, move},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_busy(state, c.before);
        apply_event(state, c.event);
        EXPECT_EQ(busy_of(state), c.after);
        EXPECT_EQ(state.busy(), state.busy_kind != BusyKind::Idle);
    }
}

// A plain string in an event is shown as it came, so the Chinese error text stays Chinese behind
// the English "Error: ". A text built with say() is translated as a whole. 1536 bytes are 1536 /
// 1024 = 1.50 KB.
TEST_F(ApplyEventTest, StatusTextsInBothLanguages) {
    struct Case {
        WorkerEvent event;
        std::string chinese;
        std::string english;
    };
    const Case cases[] = {
        {ScanProgress{"Foo", 3, 7}, "正在扫描: Foo (3/7)", "Scanning: Foo (3/7)"},
        {ScanDone{}, "扫描完成，共找到 0 个大文件夹", "Scan complete, found 0 large folders"},
        {ScanError{"boom"}, "扫描出错: boom", "Scan error: boom"},
        {MoveStarted{1536}, "准备迁移... 总大小: 1.50 KB", "Preparing to move... Total size: 1.50 KB"},
        {MoveError{"磁盘已满"}, "错误: 磁盘已满", "Error: 磁盘已满"},
        {MoveFinished{}, "所有迁移任务完成", "All tasks completed"},
        // A move back whose target copy stayed says so when it ends.
        {MoveFinished{say("{} 已迁回，但目标位置的副本未能删除，每次启动时会再试: {}", {"Foo", "/t/Foo: Read-only file system"})},
         "Foo 已迁回，但目标位置的副本未能删除，每次启动时会再试: /t/Foo: Read-only file system",
         "Foo was moved back, but its copy at the target could not be deleted; each start tries again: /t/Foo: "
         "Read-only file system"},
    };
    for (const auto& c : cases) {
        for (Language lang : {Language::Chinese, Language::English}) {
            // Without a new state the error counted by the MoveError row would still be there for
            // the MoveFinished rows, which would then not report plain success.
            state = make_app_state();
            state.language = lang;
            set_language(lang);
            apply_event(state, c.event);
            EXPECT_EQ(state.status, lang == Language::Chinese ? c.chinese : c.english);
        }
    }
}

TEST_F(ApplyEventTest, MoveFinishedWithErrorsNamesTheCountAndTheLog) {
    const std::string log = log_path_text();
    // The path is part of the expected texts and is read back at the end, so an empty one would
    // leave nothing worth checking.
    ASSERT_FALSE(log.empty());
    state.busy_kind = BusyKind::Move;
    apply_event(state, MoveError{"a"});
    apply_event(state, MoveError{"b"});
    apply_event(state, MoveFinished{});
    EXPECT_EQ(state.status, "迁移完成，但有 2 个错误。日志: " + log);

    english();
    // The first MoveFinished set the kind to idle but left the error count alone. No MoveStarted
    // comes in between to reset it, so the same 2 errors are told again in English.
    state.busy_kind = BusyKind::Move;
    apply_event(state, MoveFinished{});
    EXPECT_EQ(state.status, "Finished with 2 error(s). Log: " + log);
    // The errors reached the log.
    EXPECT_NE(read_file(log).find("move error: b"), std::string::npos);
}

// One error is the boundary case: its own text stays in the status line, where two or more give
// way to the count and the log path.
TEST_F(ApplyEventTest, ASingleFailureIsToldInTheStatusLineNotOnlyInTheLog) {
    state.busy_kind = BusyKind::Move;
    apply_event(state, MoveError{"App 失败: 旧位置不是本程序留下的链接，已拒绝迁回: /l/App"});
    apply_event(state, MoveFinished{});
    EXPECT_EQ(state.status, "错误: App 失败: 旧位置不是本程序留下的链接，已拒绝迁回: /l/App");
}

// Beside the moves: what was freed, an old copy of an earlier move that
// went, and each program auto-kill ended, as it happens and at the end.
TEST_F(ApplyEventTest, TheEndOfARunSaysWhatWasFreedDeletedAndEnded) {
    for (Language lang : {Language::Chinese, Language::English}) {
        // Notes about ended programs and deleted copies gather during a run, so each language
        // starts from a state without those of the round before.
        state = make_app_state();
        state.language = lang;
        set_language(lang);
        state.busy_kind = BusyKind::Move;
        apply_event(state, MoveStarted{3000});
        apply_event(state, ProgramEnded{{11, "chromium"}});
        EXPECT_EQ(state.status, lang == Language::Chinese ? "已结束占用进程: chromium (PID 11)"
                                                          : "Ended the programs holding it: chromium (PID 11)");
        apply_event(state, EarlierCopyDeleted{"/l/App", "/l/App.velmora_bak_1"});
        // No folder is listed and no row is moving here, yet the closing line must still tell the
        // 3000 bytes freed.
        apply_event(state, FreeingProgress{0, 3000});
        apply_event(state, MoveFinished{});
        const std::string size = format_size(3000);
        // The parts come in a fixed order whatever order their events had: the result, the bytes
        // freed, the old copy deleted, then the program ended.
        EXPECT_EQ(state.status,
                  lang == Language::Chinese
                      ? "所有迁移任务完成；已从系统盘释放 " + size +
                            "；已删除上次迁移留下的旧副本: /l/App.velmora_bak_1；已结束占用进程: chromium (PID 11)"
                      : "All tasks completed; " + size +
                            " freed on the system drive; Deleted the old copy an earlier move left: "
                            "/l/App.velmora_bak_1; Ended the programs holding it: chromium (PID 11)");
    }
}

// The start's recovery notes and a failure stay values: a language change
// says them anew, the folder's name as it is.
TEST_F(ApplyEventTest, StatusValuesAreSaidAgainInANewLanguage) {
    // Recovery notes can be joined behind a status that is already there, as with the missing font
    // message, so the exact comparison below needs an empty one.
    state.status.clear();
    // The braces in the folder's name look like a placeholder. They must pass through as text and
    // not take up the next argument, "boom".
    apply_event(state, Recovered{{RecoveryNote{RecoveryOutcome::failed, false, "/a/Fo{}o", "boom"}}});
    EXPECT_EQ(state.status, "处理中断的迁移失败: /a/Fo{}o: boom");
    choose_language(state, Language::English);
    EXPECT_EQ(state.status, "Could not recover an interrupted move: /a/Fo{}o: boom");

    state.busy_kind = BusyKind::Move;
    // The message is given as a value with another one nested in it. On a language change both
    // templates are translated, while the folder's name, a plain string, is not.
    apply_event(state, MoveError{"", std::nullopt, false, std::nullopt,
                                 say("{} 失败: {}", {"Fo{}o", say("迁回文件夹失败")})});
    EXPECT_EQ(state.status, "Error: Fo{}o failed: Moving the folder back failed");
    choose_language(state, Language::Chinese);
    EXPECT_EQ(state.status, "错误: Fo{}o 失败: 迁回文件夹失败");
}

// Starting at the maximum less one, the first error reaches the maximum and the second must stay
// there. A wrap to 0 would make a failed run read as one without errors.
TEST_F(ApplyEventTest, MoveErrorCountSaturates) {
    state.error_count = std::numeric_limits<std::uint32_t>::max() - 1;
    apply_event(state, MoveError{"a"});
    apply_event(state, MoveError{"b"});
    EXPECT_EQ(state.error_count, std::numeric_limits<std::uint32_t>::max());
}

// Figures left by an earlier run must not leak into the next. The start time set here is also what
// later progress messages measure their speed from.
TEST_F(ApplyEventTest, MoveStartedResetsTheFigures) {
    state.copied_bytes = 9;
    state.speed = 3.0;
    state.eta_secs = 4;
    state.error_count = 5;
    apply_event(state, MoveStarted{1000});
    EXPECT_EQ(state.total_bytes, 1000u);
    EXPECT_EQ(state.copied_bytes, 0u);
    EXPECT_EQ(state.speed, 0.0);
    EXPECT_EQ(state.eta_secs, 0u);
    EXPECT_EQ(state.error_count, 0u);
    EXPECT_TRUE(state.move_started.has_value());
}

TEST_F(ApplyEventTest, MoveProgressFiguresWaitHalfASecondAndFreezeWhilePaused) {
    apply_event(state, MoveStarted{1000});
    apply_event(state, MoveProgress{100});
    EXPECT_EQ(state.copied_bytes, 100u);
    EXPECT_EQ(state.speed, 0.0) << "no figures in the first half second";
    EXPECT_EQ(state.eta_secs, 0u);

    // Moves the start back instead of sleeping. 100 + 300 bytes in 2 seconds give 200 B/s; the
    // tolerance of 5 covers the time the test itself takes.
    state.move_started = std::chrono::steady_clock::now() - 2s;
    apply_event(state, MoveProgress{300});
    EXPECT_EQ(state.copied_bytes, 400u);
    EXPECT_NEAR(state.speed, 200.0, 5.0);
    EXPECT_EQ(state.eta_secs, 3u);  // 600 bytes left at just under 200 B/s, truncated

    state.paused = true;
    const double speed = state.speed;
    apply_event(state, MoveProgress{100});
    EXPECT_EQ(state.copied_bytes, 500u) << "bytes still count while paused";
    // Exact equality of doubles is right here: while paused the speed is not worked out again, so
    // the very same value must remain.
    EXPECT_EQ(state.speed, speed);
}

TEST_F(ApplyEventTest, MoveProgressBeyondTheTotalLeavesNoTimeRemaining) {
    apply_event(state, MoveStarted{100});
    // A leftover value that has to be overwritten. 100 - 300 in unsigned arithmetic would give an
    // enormous remainder, so copying past the total needs its own case, which yields 0. The speed
    // above zero shows that the figures were in fact updated.
    state.eta_secs = 50;
    state.move_started = std::chrono::steady_clock::now() - 1s;
    apply_event(state, MoveProgress{300});
    EXPECT_GT(state.speed, 0.0);
    EXPECT_EQ(state.eta_secs, 0u);
}

// One byte at about 999 B/s takes roughly a thousandth of a second, which truncates to 0. It is
// raised to 1 so that 0 does not appear while bytes are still left.
TEST_F(ApplyEventTest, UnderASecondLeftIsNotZero) {
    apply_event(state, MoveStarted{1000});
    state.move_started = std::chrono::steady_clock::now() - 1s;
    apply_event(state, MoveProgress{999});
    ASSERT_GT(state.speed, 0.0);
    EXPECT_EQ(state.eta_secs, 1u) << "one byte left";
}

// With no start time there is no elapsed time to divide by, so the speed stays 0. The largest
// 64-bit value plus 2 comes out as 1.
TEST_F(ApplyEventTest, MoveProgressWithoutAStartOnlyCounts) {
    apply_event(state, MoveProgress{std::numeric_limits<std::uint64_t>::max()});
    apply_event(state, MoveProgress{2});
    EXPECT_EQ(state.copied_bytes, 1u) << "64-bit unsigned addition wraps";
    EXPECT_EQ(state.speed, 0.0);
}

// `paused` is what the window shows and `pause_flag` is what the worker sees; the end of a move
// clears only the first. The bar is filled from 20 to the total of 70 even though no progress
// message accounts for the missing 50.
TEST_F(ApplyEventTest, MoveFinishedFillsTheBarAndKeepsThePauseFlag) {
    state.busy_kind = BusyKind::Move;
    state.paused = true;
    state.pause_flag.set(true);
    state.total_bytes = 70;
    state.copied_bytes = 20;
    apply_event(state, MoveFinished{});
    EXPECT_FALSE(state.paused);
    EXPECT_TRUE(state.pause_flag.is_set());
    EXPECT_EQ(state.copied_bytes, 70u);
}

// The move of rows `ticked` as the move button starts it (the job is fake).
void start_moving(AppTest& t, std::initializer_list<std::size_t> ticked) {
    // The ticks must come first, as start_move takes its rows from the selection.
    t.tick(ticked);
    start_move(t.state, t.ui);
    // A failed ASSERT returns from this helper only; the calling test runs on. The status is
    // printed along with it to help tell why the move did not start.
    ASSERT_EQ(t.state.busy_kind, BusyKind::Move) << t.state.status;
}

// The move thread says it started after the window started it: a pause
// clicked in between must hold, in the window and for the worker.
TEST_F(ApplyEventTest, APauseClickedBeforeTheMoveSaysItStartedHolds) {
    state.items = {folder("a", 4)};
    start_moving(*this, {0});
    ASSERT_FALSE(state.paused);
    toggle_pause(state);
    // MoveStarted resets the run's figures, but has to leave both pause values as the click set
    // them.
    apply_event(state, MoveStarted{4});
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.pause_flag.is_set());
    toggle_pause(state);
    EXPECT_FALSE(state.pause_flag.is_set());
}

// A link replaced by a folder since the last listing shows at the next scan.
TEST_F(ApplyEventTest, AScanListsTheRelocatedFoldersAgain) {
    // Cleared first, so that only the scan's result can have set it when it is checked.
    state.relocated_stale = false;
    state.scanning = true;
    apply_event(state, ScanDone{{folder("a", 30)}});
    EXPECT_TRUE(state.relocated_stale);
}

TEST_F(ApplyEventTest, TicksAndMarksFollowTheFolderAcrossARescan) {
    state.items = {folder("a", 30), folder("b", 20), folder("c", 10)};
    // The move now knows its folders by their places in this list: 0 is a and 2 is c. Those
    // numbers stay valid for its events after the rescan has reordered the rows.
    start_moving(*this, {0, 2});
    toggle_pause(state);
    state.scanning = true;
    // The rescan lists a new folder first; b is gone.
    apply_event(state, ScanDone{{folder("x", 99), folder("c", 10), folder("a", 30)}});
    EXPECT_EQ(state.items[0].name, "x");
    EXPECT_EQ(state.selected, (std::set<std::filesystem::path>{"/data/a", "/data/c"}));
    EXPECT_EQ(row_state(state, "/data/x"), nullptr) << "the folder now at row 0 was never chosen";

    // The move reports the rows as it was given them.
    apply_event(state, ItemMoved{0});
    ASSERT_NE(row_state(state, "/data/a"), nullptr);
    EXPECT_EQ(row_state(state, "/data/a")->status, RowStatus::moved);
    EXPECT_EQ(row_state(state, "/data/x"), nullptr);
    // c was waiting behind a. Once a is reported as moved, the next ticked row takes over as the
    // one moving; b was not ticked and is passed over.
    EXPECT_EQ(row_state(state, "/data/c")->status, RowStatus::moving);
    // In the new order x, c, a the place 2 belongs to a, but the event means c, as the move was
    // given it. Looking the number up in the current list would mark the wrong folder.
    apply_event(state, ItemMoved{2, 3, "/tmp/c.bak: Operation not permitted"});
    EXPECT_EQ(row_state(state, "/data/c")->status, RowStatus::moved);
    EXPECT_EQ(row_state(state, "/data/c")->skipped_specials, 3u) << "told in the row";
    EXPECT_EQ(row_state(state, "/data/c")->backup_kept, "/tmp/c.bak: Operation not permitted");
}

// With no move running, the marks belong to a finished run and are dropped, unlike in the test
// above. Ticks survive only for folders the new list still holds, so b stays ticked and a does
// not.
TEST_F(ApplyEventTest, ScanResultWhileIdleDropsTheMarksAndKeepsListedTicks) {
    state.items = {folder("a", 3), folder("b", 2)};
    tick({0, 1});
    state.rows["/data/a"].status = RowStatus::failed;
    state.scanning = true;
    apply_event(state, ScanDone{{folder("b", 2)}});
    EXPECT_EQ(state.selected, (std::set<std::filesystem::path>{"/data/b"}));
    EXPECT_TRUE(state.rows.empty());
    EXPECT_EQ(state.status, "扫描完成，共找到 1 个大文件夹");
}

// The destination is the target root, then a folder for the kind of root, then the name: a Local
// folder ends up under Local/a and a Roaming one under Roaming/b.
TEST_F(ApplyEventTest, AMovedFolderIsUntickedShowsWhereItWentAndCannotBeTickedAgain) {
    state.items = {folder("a", 3), folder("b", 2, RootKind::Roaming)};
    set_target_root(state, "/mnt/big/AppData");
    start_moving(*this, {0, 1});
    apply_event(state, ItemMoved{0});
    apply_event(state, ItemMoved{1});
    apply_event(state, MoveFinished{});
    EXPECT_TRUE(state.selected.empty());
    EXPECT_EQ(row_state(state, "/data/a")->destination, std::filesystem::path("/mnt/big/AppData/Local/a"));
    EXPECT_EQ(row_state(state, "/data/b")->destination, std::filesystem::path("/mnt/big/AppData/Roaming/b"));

    // The row's moved mark makes this tick have no effect.
    set_tick(state, state.items[0], true);
    EXPECT_TRUE(state.selected.empty());
    state.selected.insert("/data/a");  // even a stale tick is not moved again
    EXPECT_TRUE(ticked_rows(state).empty());
}

TEST_F(ApplyEventTest, AFailedFolderKeepsItsCause) {
    state.items = {folder("a", 3), folder("b", 2), folder("c", 1)};
    start_moving(*this, {0, 1, 2});
    // The first ticked row counts as moving as soon as the move starts, without waiting for an
    // event; the others wait their turn.
    EXPECT_EQ(row_state(state, "/data/a")->status, RowStatus::moving);
    EXPECT_EQ(row_state(state, "/data/b")->status, RowStatus::waiting);

    // This error names no row, so it falls to the one that is moving, a. That also advances the
    // run to b.
    apply_event(state, MoveError{"a 失败: No space left on device (os error 28)"});
    EXPECT_EQ(row_state(state, "/data/a")->status, RowStatus::failed);
    EXPECT_EQ(render(row_state(state, "/data/a")->cause, Language::Chinese), "a 失败: No space left on device (os error 28)");
    EXPECT_EQ(row_state(state, "/data/b")->status, RowStatus::moving);

    // A sender that names the row is taken at its word.
    apply_event(state, MoveError{"c 失败: boom", 2});
    EXPECT_EQ(render(row_state(state, "/data/c")->cause, Language::Chinese), "c 失败: boom");
    // b was still moving when the run ended, with neither a success nor a failure reported, so its
    // mark is removed. The failed rows keep theirs.
    apply_event(state, MoveFinished{});
    EXPECT_EQ(row_state(state, "/data/b"), nullptr) << "a folder the move never finished is as it was";
    EXPECT_EQ(state.error_count, 2u);
}

// An old copy is deleted behind the run: its row says moved at once, then
// frees with a bar; its events come from another thread and may overtake
// the row's ItemMoved. Once every folder is linked only the freeing is
// left: it does not pause, and the panel shows the bytes freed.
TEST_F(ApplyEventTest, AnOldCopyFreesBehindTheRunInEitherOrderOfItsEvents) {
    state.items = {folder("a", 400), folder("b", 200)};
    start_moving(*this, {0, 1});
    // Arrives while a is still marked as moving. It must be remembered, so that the later
    // ItemMoved does not lose the freeing.
    apply_event(state, FreeingProgress{0, 0});
    apply_event(state, ItemMoved{0});
    apply_event(state, FreeingProgress{0, 100});
    // This pointer is read again after further events, which works only as long as they change the
    // row's entry in place. After MoveFinished the rows are looked up anew.
    const RowState* a = row_state(state, "/data/a");
    EXPECT_EQ(a->status, RowStatus::moved);
    EXPECT_TRUE(a->freeing);
    // 100 of the folder's 400 bytes are freed, which is 0.25.
    EXPECT_FLOAT_EQ(freeing_fraction(*a, state.items[0]), 0.25f);
    EXPECT_EQ(row_state(state, "/data/b")->status, RowStatus::moving);
    EXPECT_FALSE(only_freeing_left(state));
    EXPECT_TRUE(step_can_pause(state));

    // b's old copy ends before its ItemMoved arrives.
    apply_event(state, FreeingProgress{1, 0});
    apply_event(state, FreeingProgress{1, 200});
    // An empty text means that the old copy is gone. The ItemMoved that follows must not turn the
    // freeing back on, or the row would wait for an end that has already come.
    apply_event(state, ItemFreed{1, {}});
    apply_event(state, ItemMoved{1});
    const RowState* b = row_state(state, "/data/b");
    EXPECT_EQ(b->status, RowStatus::moved);
    EXPECT_FALSE(b->freeing);
    EXPECT_TRUE(b->backup_kept.empty());

    // Both folders are moved and only a's old copy is still being deleted.
    EXPECT_TRUE(only_freeing_left(state));
    EXPECT_FALSE(step_can_pause(state));
    for (Language lang : {Language::Chinese, Language::English}) {
        state.language = lang;
        set_language(lang);
        const bool zh = lang == Language::Chinese;
        EXPECT_EQ(move_button_reason(state), zh ? "旧副本的删除不会暂停" : "Freeing the old copies does not pause");
        // 100 bytes of a and 200 of b make 300, out of 400 + 200 = 600. A copy that has finished
        // freeing still counts in both sums.
        EXPECT_EQ(freed_text(state), fmt::format(fmt::runtime(zh ? "已释放 {}/{}" : "Freed {}/{}"), format_size(300), format_size(600)));
    }
    set_language(Language::Chinese);

    // A text here says why the old copy stayed. It ends the freeing just as success does, and the
    // row keeps the reason even after the run has finished.
    apply_event(state, ItemFreed{0, "rm: busy"});
    EXPECT_FALSE(a->freeing);
    EXPECT_EQ(a->backup_kept, "rm: busy");
    apply_event(state, MoveFinished{});
    EXPECT_EQ(row_state(state, "/data/a")->backup_kept, "rm: busy");
    EXPECT_EQ(row_state(state, "/data/b")->status, RowStatus::moved);
}

TEST_F(ApplyEventTest, PausedTimeDoesNotCountTowardsTheSpeed) {
    state.items = {folder("a", 1000)};
    start_moving(*this, {0});
    apply_event(state, MoveStarted{1000});
    toggle_pause(state);
    // Ten seconds since the start, eight of them paused.
    state.move_started = platform().monotonic_now() - 10s;
    state.paused_since = platform().monotonic_now() - 8s;
    // Resuming takes the paused time out of the measurement: 10 - 8 = 2 seconds of work. 400 bytes
    // then give 200 B/s, and the 600 left take 3 seconds. It has to come before the progress
    // message, as the speed is frozen while paused.
    toggle_pause(state);
    apply_event(state, MoveProgress{400});
    EXPECT_NEAR(state.speed, 200.0, 5.0);
    EXPECT_EQ(state.eta_secs, 3u);
}

// A failed scan says nothing about which folders exist, so it must not be treated like a scan that
// found none, which would drop the ticks.
TEST_F(ApplyEventTest, ScanErrorLeavesTheListAlone) {
    state.items = {folder("a", 1)};
    tick({0});
    state.scanning = true;
    apply_event(state, ScanError{"boom"});
    EXPECT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.selected.size(), 1u);
}

TEST_F(ApplyEventTest, RelocatedListKeepsOnlyTheAnswerToTheLatestRequest) {
    struct Case {
        const char* name;
        std::uint64_t answer;
        bool stale;  // a job changed the folders since the latest request
        bool taken;
    };
    const Case cases[] = {
        {"the latest request", 2, false, true},
        {"an earlier request", 1, false, false},
        {"never asked", 0, false, false},
        {"read before a job changed the folders", 2, true, false},
    };
    const RelocatedFolder shown{"/home/u/.local/share/Old", "/mnt/data/AppData/Local/Old", 5};
    const RelocatedFolder fresh{"/home/u/.local/share/New", "/mnt/data/AppData/Local/New", 7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up again for each case, since an answer that is taken replaces the list and clears
        // the marks.
        state.relocated = {shown};
        state.relocated_request = 2;
        state.relocated_pending = true;
        state.relocated_stale = c.stale;
        state.relocated_action = MovingBack{shown.link};
        apply_event(state, RelocatedListed{c.answer, {fresh}});
        ASSERT_EQ(state.relocated.size(), 1u);
        EXPECT_EQ(state.relocated[0].link, c.taken ? fresh.link : shown.link);
        // An answer that is refused leaves the request pending, as the right answer is still to
        // come, and keeps the row shown as moving back. One that is taken ends both.
        EXPECT_EQ(state.relocated_pending, !c.taken);
        EXPECT_EQ(action_on<MovingBack>(state.relocated_action) == nullptr, c.taken);
    }
}

TEST_F(ApplyEventTest, ScanProgressKeepsTheCurrentFolder) {
    apply_event(state, ScanProgress{"微信", 2, 5});
    EXPECT_EQ(state.scan_current, "微信");
    EXPECT_EQ(state.scan_done, 2u);
    EXPECT_EQ(state.scan_total, 5u);
}

TEST_F(ApplyEventTest, DrainAppliesEveryWaitingMessageInOrder) {
    drain_events(state);
    EXPECT_EQ(state.status, "准备就绪") << "an empty channel changes nothing";

    state.items = {folder("a", 4), folder("b", 6)};
    start_moving(*this, {0, 1});
    EventSender worker = state.events_tx;
    worker.send(MoveStarted{10});
    worker.send(MoveProgress{4});
    worker.send(ItemMoved{0});
    // Names no row, so it marks b only because the ItemMoved before it made b the moving one.
    // Applied in another order, it would land on a.
    worker.send(MoveError{"x"});
    drain_events(state);
    EXPECT_EQ(state.total_bytes, 10u);
    EXPECT_EQ(state.copied_bytes, 4u);
    EXPECT_EQ(row_state(state, "/data/a")->status, RowStatus::moved);
    EXPECT_EQ(row_state(state, "/data/b")->status, RowStatus::failed);
    EXPECT_EQ(state.status, "错误: x");
    EXPECT_FALSE(state.events_rx.try_recv().has_value());
}


// Workers that send as fast as the window takes their messages: the frame
// still ends, with a bounded number applied, and asks for the next at once.
// Here the window's own clock sends one more message each time a progress
// message reads it, as a worker would between two takes.
class FloodingPlatform : public RecordingPlatform {
public:
    std::chrono::steady_clock::time_point monotonic_now() override {
        // The limit keeps the flood finite, so a drain without a bound of its own would fail the
        // checks rather than hang the test. A null sender turns the flood off.
        if (sender && sent < limit) {
            ++sent;
            (void)sender->send(MoveProgress{1});
        }
        return RecordingPlatform::monotonic_now();
    }
    EventSender* sender = nullptr;
    std::size_t sent = 0;
    std::size_t limit = 0;
};

TEST_F(ApplyEventTest, ADrainEndsWhileWorkersKeepSending) {
    FloodingPlatform flooding;
    // Declared after the platform it puts in place, so it is destroyed before it.
    ScopedPlatform scoped(flooding);
    // Progress without a start time only counts bytes. The start is needed for each message to
    // read the clock, which is what sends the next one.
    state.move_started = std::chrono::steady_clock::now();
    EventSender worker = state.events_tx;
    // Five frames' worth, so that one drain cannot use up the flood and more is sure to wait.
    flooding.limit = events_per_frame * 5;
    // Sent before the flood is turned on, so `sent` does not count it; this is the extra 1 in the
    // last check.
    worker.send(MoveProgress{1});
    flooding.sender = &worker;
    EXPECT_TRUE(drain_events(state)) << "more waits";
    // Each message carries one byte, so the bytes copied equal the number of messages applied.
    EXPECT_EQ(state.copied_bytes, events_per_frame) << "one frame's share, not the whole flood";
    EXPECT_LT(flooding.sent, flooding.limit);
    // With the flood off, the channel holds a fixed number of messages and the loop below comes to
    // an end.
    flooding.sender = nullptr;

    while (drain_events(state)) {
    }
    EXPECT_EQ(state.copied_bytes, flooding.sent + 1) << "nothing lost, only later";
}

}  // namespace
}  // namespace qv::test
