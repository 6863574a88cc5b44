/*
 * Drives the window's commands against an AppState and fake jobs that record scans and moves
 * instead of running them. The commands change the state directly, while a job's results come back
 * as events through events_tx and reach the state in drain_events. Pause and cancel travel the
 * other way, through flags that the state and the move's options share. A scan and a move can
 * overlap, so several tests check that starting or failing one leaves the other's part of the
 * state alone.
 */
#include <chrono>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <thread>

#include "main/app_fixture.h"
#include "main/state/apply_event.h"
#include "main/state/captions.h"
#include "main/state/commands.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// busy is the answer expected from AppState::busy() and is never written; the last three fields
// are what set_mode puts into the state.
struct Mode {
    const char* name;
    bool busy;
    BusyKind kind;
    bool scanning;
    bool paused;
};

// Puts the state into a mode without starting a job, so no worker will send an event to end it.
// pause_flag is left alone: a test that needs it to agree with paused sets it itself or goes
// through toggle_pause.
void set_mode(AppState& s, const Mode& m) {
    s.busy_kind = m.kind;
    s.scanning = m.scanning;
    s.paused = m.paused;
    EXPECT_EQ(s.busy(), m.busy) << m.name << ": busy follows the job";
}

const Mode idle{"idle", false, BusyKind::Idle, false, false};
const Mode scanning{"scanning", true, BusyKind::Scan, true, false};
const Mode moving{"moving", true, BusyKind::Move, false, false};
const Mode paused{"paused", true, BusyKind::Move, false, true};
const Mode paused_scanning{"paused and scanning", true, BusyKind::Move, true, true};
const Mode moving_scanning{"moving and scanning", true, BusyKind::Move, true, false};
// With Idle as the kind, scanning alone does not make the state busy, which is why a move can
// still start here.
const Mode idle_scanning{"scanning while idle", false, BusyKind::Idle, true, false};

class CommandsTest : public AppTest {};

TEST_F(CommandsTest, AvailabilityByState) {
    struct Row {
        Mode mode;
        bool scan;
        bool move;
        std::string_view move_caption;
    };
    // A scan may start when idle or beside a paused move, but not while another scan runs. The
    // move button is off only during a plain scan: once a move runs it has to stay usable for
    // pause and resume, whether or not a scan runs too. The caption follows the move alone, so
    // scanning never changes it.
    const Row rows[] = {
        {idle, true, true, caption::move},
        {scanning, false, false, caption::move},
        {moving, false, true, caption::pause},
        {paused, true, true, caption::resume},
        {paused_scanning, false, true, caption::resume},
        {moving_scanning, false, true, caption::pause},
        {idle_scanning, false, true, caption::move},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode.name);
        set_mode(state, r.mode);
        EXPECT_EQ(scan_enabled(state), r.scan);
        EXPECT_EQ(move_enabled(state), r.move);
        EXPECT_EQ(move_caption(state), r.move_caption);
        // True for the resume caption as well as for pause, so it tells a move in progress from
        // one still to be started.
        EXPECT_EQ(move_button_pauses(state), r.move_caption != caption::move);
    }
}

TEST_F(CommandsTest, StartScanFromIdleEmptiesTheList) {
    state.items = {folder("a", 1), folder("b", 2)};
    tick({1});
    // rows is keyed by path, not by index. If it outlived the list, a folder found again by the
    // new scan would still read as moved.
    state.rows[state.items[0].path].status = RowStatus::moved;
    state.scan_done = 4;
    state.scan_total = 9;
    state.scan_current = "last";
    start_scan(state, ui);
    EXPECT_EQ(fake.scans, 1);
    EXPECT_TRUE(state.scanning);
    EXPECT_TRUE(state.busy());
    EXPECT_EQ(state.busy_kind, BusyKind::Scan);
    EXPECT_TRUE(state.items.empty());
    EXPECT_TRUE(state.selected.empty());
    EXPECT_TRUE(state.rows.empty());
    EXPECT_EQ(state.status, "正在初始化扫描...");
    EXPECT_EQ(state.scan_done, 0u);
    EXPECT_EQ(state.scan_total, 0u);
    EXPECT_EQ(state.scan_current, "last") << "kept until the first progress report";
}

TEST_F(CommandsTest, StartScanDuringAPausedMoveKeepsTheMove) {
    set_mode(state, paused);
    state.items = {folder("a", 1)};
    tick({0});
    state.rows[state.items[0].path].status = RowStatus::moved;
    english();
    start_scan(state, ui);
    EXPECT_EQ(fake.scans, 1);
    EXPECT_TRUE(state.scanning);
    EXPECT_EQ(state.busy_kind, BusyKind::Move);
    // The paused move reports its progress by row index, as ItemMoved does, so emptying or
    // reordering items now would make its later events point at the wrong folders.
    EXPECT_EQ(state.items.size(), 1u);
    EXPECT_EQ(state.selected.size(), 1u);
    EXPECT_EQ(state.rows.size(), 1u);
    EXPECT_EQ(move_caption(state), caption::resume);
    EXPECT_EQ(state.status, "Initializing scan...");
}

TEST_F(CommandsTest, StartMoveWithoutTicksOnlyAsks) {
    state.items = {folder("a", 1)};
    for (Language lang : {Language::Chinese, Language::English}) {
        // The state's language and the one current_language() returns are two values.
        // choose_language changes both; here they are set by hand so that they agree.
        state.language = lang;
        set_language(lang);
        start_move(state, ui);
        EXPECT_EQ(state.status, lang == Language::Chinese ? "请先勾选需要迁移的文件夹"
                                                          : "Please select folders to move first");
    }
    EXPECT_TRUE(fake.moves.empty());
    EXPECT_FALSE(state.busy());
}

TEST_F(CommandsTest, StartMoveHandsOverTheTickedRowsInOrder) {
    for (int i = 0; i < 6; ++i) state.items.push_back(folder("f" + std::to_string(i), 100u + i));
    // Separate calls add up, and the ticks are made out of order on purpose: the options must
    // follow the list, 0, 2, 5. With sizes of 100 + i the total is 100 + 102 + 105 = 307.
    tick({5});
    tick({0});
    tick({2});
    set_target_root(state, "/mnt/big/AppData");
    state.auto_kill = true;
    state.verify_copy = true;
    state.worker_count = 9;
    // Stands for what an earlier paused move left behind. start_move has to clear both the field
    // and the flag, or the new move would begin paused.
    state.paused = true;
    state.pause_flag.set(true);
    start_move(state, ui);

    ASSERT_EQ(fake.moves.size(), 1u);
    const MoveOptions& o = fake.moves[0];
    ASSERT_EQ(o.items.size(), 3u);
    EXPECT_EQ(o.items[0].index, 0u);
    EXPECT_EQ(o.items[1].index, 2u);
    EXPECT_EQ(o.items[2].index, 5u);
    EXPECT_EQ(o.items[2].folder, state.items[5]);
    EXPECT_EQ(o.total_bytes, 100u + 102u + 105u);
    EXPECT_EQ(o.target_root, std::filesystem::path("/mnt/big/AppData"));
    EXPECT_EQ(o.auto_kill, AutoKill::yes);
    EXPECT_TRUE(o.verify);
    EXPECT_EQ(o.worker_count, 9u);
    EXPECT_EQ(o.pause_flag, state.pause_flag) << "the same shared flag";
    EXPECT_EQ(o.cancel_flag, state.cancel_flag) << "the same shared flag";
    EXPECT_TRUE(o.ui != nullptr);

    EXPECT_TRUE(state.busy());
    EXPECT_EQ(state.busy_kind, BusyKind::Move);
    EXPECT_FALSE(state.paused);
    EXPECT_FALSE(state.pause_flag.is_set());
    EXPECT_EQ(state.status, "准备就绪") << "the move's first event sets the status";

    // The events sender reaches the window.
    MoveOptions copy = o;
    copy.events.send(ItemMoved{5});
    EXPECT_TRUE(state.events_rx.try_recv().has_value());
}

// The sum is plain unsigned 64-bit arithmetic: (2^64 - 1) + 3 wraps round to 2. It is neither
// clamped to the maximum nor reported as an error.
TEST_F(CommandsTest, MoveTotalWraps) {
    state.items = {folder("a", std::numeric_limits<std::uint64_t>::max()), folder("b", 3)};
    tick({0, 1});
    EXPECT_EQ(build_move_options(state, ticked_rows(state), ui.redraw).total_bytes, 2u);
}

TEST_F(CommandsTest, WorkerCountRules) {
    struct Case {
        bool parallel;
        std::size_t slider;
        std::size_t given;
    };
    // The slider counts only while parallel copy is on, and a move gets at least one worker:
    // {true, 0} is raised to 1, and {false, 6} ignores the 6 and gives 1.
    const Case cases[] = {{true, 6, 6}, {true, 0, 1}, {true, 16, 16}, {false, 6, 1}, {false, 0, 1}};
    state.items = {folder("a", 1)};
    tick({0});
    for (const auto& c : cases) {
        state.parallel_copy = c.parallel;
        state.worker_count = c.slider;
        auto options = build_move_options(state, ticked_rows(state), ui.redraw);
        EXPECT_EQ(options.worker_count, c.given) << c.parallel << " " << c.slider;
    }
}

// The move takes over busy_kind and scanning stays set, so the state ends up as moving_scanning
// above: the button pauses, and no second scan can start.
TEST_F(CommandsTest, StartMoveWhileAScanRunsWithoutTheWindow) {
    set_mode(state, idle_scanning);
    state.items = {folder("a", 1)};
    tick({0});
    start_move(state, ui);
    EXPECT_EQ(state.busy_kind, BusyKind::Move);
    EXPECT_TRUE(state.scanning);
}

// paused decides the caption and pause_flag is what the move's options share, so one toggle must
// change both, or the window would show a pause the move knows nothing of.
TEST_F(CommandsTest, TogglePauseWritesTheSharedFlag) {
    set_mode(state, moving);
    toggle_pause(state);
    EXPECT_TRUE(state.paused);
    EXPECT_TRUE(state.pause_flag.is_set());
    EXPECT_EQ(move_caption(state), caption::resume);
    toggle_pause(state);
    EXPECT_FALSE(state.paused);
    EXPECT_FALSE(state.pause_flag.is_set());
    EXPECT_EQ(move_caption(state), caption::pause);
}

// A refused start has to be undone at once: scanning goes off and the kind returns to Idle. No
// worker exists to send the event that would otherwise end the job, so the window would stay busy
// for good.
TEST_F(CommandsTest, RefusedThreadIsReportedAndTheWindowStaysUsable) {
    fake.refuse = true;
    start_scan(state, ui);
    EXPECT_FALSE(state.scanning);
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.busy_kind, BusyKind::Idle);
    EXPECT_EQ(state.status, "无法启动后台线程: Resource temporarily unavailable");

    english();
    state.items = {folder("a", 1)};
    tick({0});
    start_move(state, ui);
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.busy_kind, BusyKind::Idle);
    EXPECT_EQ(state.status, "Could not start a background thread: Resource temporarily unavailable");
    EXPECT_TRUE(fake.moves.empty());
    EXPECT_TRUE(scan_enabled(state));

    // The job's body does nothing, so a change in the two flags below can only come from
    // start_relocated_listing itself.
    ui.jobs.relocated = [](EventSender, RedrawRequest, std::uint64_t) {};
    state.relocated_stale = true;
    start_relocated_listing(state, ui);
    EXPECT_FALSE(state.relocated_pending) << "no answer is awaited";
    EXPECT_FALSE(state.relocated_stale) << "nor asked again every frame; the next job asks";
    EXPECT_EQ(state.status, "Could not start a background thread: Resource temporarily unavailable");
}

// Undoing a refused scan must restore only what the scan changed. Setting the kind to Idle here,
// as after a refusal from idle, would lose the paused move and its resume button.
TEST_F(CommandsTest, RefusedScanDuringAPausedMoveKeepsTheMove) {
    fake.refuse = true;
    set_mode(state, paused);
    start_scan(state, ui);
    EXPECT_FALSE(state.scanning);
    EXPECT_EQ(state.busy_kind, BusyKind::Move);
    EXPECT_TRUE(scan_enabled(state));
}

TEST_F(CommandsTest, LanguageChoice) {
    choose_language(state, Language::English);
    EXPECT_EQ(state.language, Language::English);
    EXPECT_EQ(current_language(), Language::English);
    EXPECT_EQ(state.status, "Ready");

    // A language change rewrites an idle status, as "Ready" above shows. A text of its own makes
    // it visible that choosing the same language again leaves the status alone.
    show_status(state, Message("kept"));
    choose_language(state, Language::English);
    EXPECT_EQ(state.status, "kept") << "choosing the current language changes nothing";

    set_mode(state, moving);
    choose_language(state, Language::Chinese);
    EXPECT_EQ(current_language(), Language::Chinese);
    EXPECT_EQ(state.status, "kept") << "the status is hidden while busy and keeps its text";
}

TEST_F(CommandsTest, TheTargetIsCheckedBeforeAMove) {
    TempDir disk;                       // the build tree's file system
    TempDir other = TempDir::on_shm();  // another one
    std::filesystem::create_directories(disk / "Local/app");
    struct Case {
        const char* name;
        std::filesystem::path target;
        std::uint64_t size;
        bool starts;
        std::string status;  // when refused
        bool exists;
    };
    // Only the third row is about space: 2^62 bytes at 2^30 per GB make the 4294967296.00 GB of
    // the message, far beyond what the shm volume can offer. The others ask for 10 bytes, so the
    // path alone decides.
    const Case cases[] = {
        {"relative", "AppData", 10, false, "目标根目录必须是完整路径", false},
        {"same file system", disk / "AppData", 10, false, "目标与所选文件夹在同一文件系统上，迁移不会释放空间", false},
        {"too small", other / "AppData", std::uint64_t{1} << 62, false,
         "目标空间不足: 需要 4294967296.00 GB。请释放空间，或另选目标根目录", false},
        {"missing but elsewhere", other / "AppData", 10, true, "", false},
        {"existing elsewhere", other.path(), 10, true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A started move leaves the state busy, and the target's details stay in it too, so each
        // case needs a state of its own.
        state = make_app_state();
        fake.moves.clear();
        state.items = {FolderItem{disk / "Local/app", "app", c.size, RootKind::Local}};
        tick({0});
        set_target_root(state, c.target);
        start_move(state, ui);
        EXPECT_EQ(fake.moves.size(), c.starts ? 1u : 0u);
        EXPECT_EQ(state.busy(), c.starts);
        if (!c.starts) {
            EXPECT_EQ(state.status, c.status);
        }
        EXPECT_EQ(state.target.exists, c.exists);
        if (c.starts) {
            // The volume is known even when the target folder does not exist yet; it is then that
            // of a parent which does. A missing folder alone does not refuse the move.
            ASSERT_TRUE(state.target.volume.has_value());
            EXPECT_EQ(state.target.volume->file_system, "tmpfs");
            EXPECT_EQ(state.target.ticked_bytes, c.size);
        }
    }
}

TEST_F(CommandsTest, ClosingDuringAMoveAsksThenStopsTheMove) {
    EXPECT_TRUE(request_close(state)) << "nothing runs: the window closes at once";
    set_mode(state, scanning);
    EXPECT_TRUE(request_close(state)) << "a scan changes no data";

    state.items = {folder("a", 1)};
    // Only the kind is put back. scanning is still true from set_mode, which does not stop a move
    // from starting.
    state.busy_kind = BusyKind::Idle;
    tick({0});
    start_move(state, ui);
    // Pausing first makes the later check on pause_flag mean something: confirm_close has to clear
    // a flag that was really set.
    toggle_pause(state);
    EXPECT_FALSE(request_close(state));
    EXPECT_EQ(state.close, CloseStage::asked);
    cancel_close(state);
    EXPECT_NE(state.close, CloseStage::asked);
    EXPECT_FALSE(state.cancel_flag.is_set());
    EXPECT_FALSE(ready_to_close(state));

    EXPECT_FALSE(request_close(state));
    confirm_close(state);
    EXPECT_TRUE(state.cancel_flag.is_set());
    EXPECT_TRUE(fake.moves[0].cancel_flag.is_set()) << "the move thread sees it";
    EXPECT_FALSE(state.pause_flag.is_set()) << "a paused copy runs on to see the stop";
    EXPECT_FALSE(ready_to_close(state)) << "waits for the move to finish";
    // ready_to_close looks at the state, not at the channel, so the finished move counts only once
    // drain_events has applied the event.
    state.events_tx.send(MoveFinished{});
    drain_events(state);
    EXPECT_TRUE(ready_to_close(state));
}

TEST_F(CommandsTest, AConfirmedCloseWaitsOnlySoLong) {
    state.items = {folder("a", 1)};
    tick({0});
    start_move(state, ui);
    EXPECT_FALSE(request_close(state));
    confirm_close(state);
    EXPECT_FALSE(ready_to_close(state));
    // Moves the deadline one second into the past instead of waiting for it. No MoveFinished was
    // sent, so it is the deadline alone that lets the window close.
    state.close_deadline = platform().monotonic_now() - 1s;
    EXPECT_TRUE(ready_to_close(state));
}

TEST_F(CommandsTest, SelectAllSkipsMovedFolders) {
    state.items = {folder("a", 1), folder("b", 2), folder("c", 3)};
    // Row status is looked up by path. a and c have no entry in rows and count as not moved, so
    // the selection becomes rows 0 and 2.
    state.rows["/data/b"].status = RowStatus::moved;
    select_all(state, true);
    EXPECT_EQ(state.selected, paths({0, 2}));
    select_all(state, false);
    EXPECT_TRUE(state.selected.empty());
}

TEST_F(CommandsTest, RealThreadStartRunsTheBody) {
    std::promise<std::thread::id> ran;
    auto result = ran.get_future();
    // start_detached gives back no thread to join, so the id comes through the future; get()
    // blocks until the body has set it.
    ASSERT_TRUE(start_detached([&ran] { ran.set_value(std::this_thread::get_id()); }));
    EXPECT_NE(result.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace qv::test
