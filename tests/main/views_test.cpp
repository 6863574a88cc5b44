/*
 * Drives the whole window without a display: a test sets the application state, draws frames,
 * clicks widgets by probe name and then checks captions, enabled states and the state itself. Jobs
 * are fakes that record what they were asked to do, so a test plays the worker's part by sending
 * events. Events sent through the state's channel take effect when the next frame is drawn, while
 * apply_event changes the state at once and needs a frame only before the widgets are read. A
 * probe shows what the last frame drew, so a direct change to the state must be followed by a
 * frame before it is checked.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "app_fixture.h"
#include "support/log_reader.h"
#include "views_fixture.h"
#include "core/i18n/i18n.h"
#include "main/state/apply_event.h"
#include "main/state/captions.h"
#include "main/state/commands.h"
#include "main/views/focus_ring.h"
#include "main/state/folder_pick.h"
#include "main/shell/input_queue.h"
#include "core/version.h"

#include <imgui_internal.h>

namespace qv::test {
namespace {

// The rows together give the rules: a scan can start when none is running and the window is either
// idle or holding a paused move. The move button is dead only while a scan is the busy job, and it
// turns into pause or resume during a move.
TEST_F(ViewsTest, CommandCaptionsAndEnabledStatesPerState) {
    struct Row {
        const char* name;
        // Never written to the state: it says whether the row's kind is other than Idle, and
        // serves only the expectations for browse, the status line and the progress panel.
        bool busy;
        BusyKind kind;
        bool scanning;
        bool paused;
        bool scan_enabled;
        std::string move_caption;
        bool move_enabled;
    };
    const Row rows[] = {
        {"idle", false, BusyKind::Idle, false, false, true, "执行迁移", true},
        {"scanning", true, BusyKind::Scan, true, false, false, "执行迁移", false},
        {"moving", true, BusyKind::Move, false, false, false, "暂停", true},
        {"paused", true, BusyKind::Move, false, true, true, "继续", true},
        {"paused and scanning", true, BusyKind::Move, true, true, false, "继续", true},
        {"moving and scanning", true, BusyKind::Move, true, false, false, "暂停", true},
        {"scanning while idle", false, BusyKind::Idle, true, false, false, "执行迁移", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // All rows share one state, so each sets all three fields; one left out would carry over
        // from the row before.
        state.busy_kind = r.kind;
        state.scanning = r.scanning;
        state.paused = r.paused;
        frame();
        EXPECT_EQ(at("scan").caption, "扫描大文件夹");
        EXPECT_EQ(at("scan").disabled, !r.scan_enabled);
        EXPECT_EQ(at("move").caption, r.move_caption);
        EXPECT_EQ(at("move").disabled, !r.move_enabled);
        EXPECT_FALSE(at("open_log").disabled);
        EXPECT_FALSE(at("language").disabled);
        EXPECT_EQ(at("browse").disabled, r.busy);
        EXPECT_FALSE(at("auto_kill").disabled);
        EXPECT_FALSE(at("workers").disabled);
        EXPECT_EQ(ui_.shown("status"), !r.busy) << "the progress panel replaces the status line";
        EXPECT_EQ(ui_.shown("progress"), r.busy);
    }
}

TEST_F(ViewsTest, ButtonsKeepTheirMinimumSize) {
    frame();
    for (const char* id : {"scan", "move", "open_log"}) {
        const ProbedItem& b = at(id);
        EXPECT_GE(b.max.x - b.min.x, 130.0f) << id;
        // The height is exact but the width is only a lower bound, since a caption may need more
        // than 130.
        EXPECT_EQ(b.max.y - b.min.y, 36.0f) << id;
    }
    EXPECT_EQ(at("open_log").max.x - at("open_log").min.x, 130.0f);
}

TEST_F(ViewsTest, ScanButtonStartsAScanAndShowsItsProgress) {
    frame();
    click("scan");
    EXPECT_EQ(fake.scans, 1);
    EXPECT_TRUE(state.scanning);
    // Sent the way a running scan reports, through the channel; the frame below picks it up.
    state.events_tx.send(ScanProgress{"微信", 3, 12});
    frame();
    EXPECT_EQ(at("progress").caption, "3/12");
    EXPECT_EQ(at("analyzing").caption, "正在分析: 微信");
    EXPECT_TRUE(at("scan").disabled);

    click("scan");
    EXPECT_EQ(fake.scans, 1) << "a disabled button ignores clicks";
}

TEST_F(ViewsTest, MoveButtonAsksForTicksThenMovesThenPauses) {
    fill_list(3);
    frame();
    // Nothing is ticked yet, so the click must only set the status and start no move; the single
    // entry in fake.moves further down confirms it.
    click("move");
    EXPECT_EQ(state.status, "请先勾选需要迁移的文件夹");
    EXPECT_EQ(at("status").caption, "请先勾选需要迁移的文件夹");

    // Ticked in reverse on purpose: the move still takes the folders in list order, so the indexes
    // below are 0 and then 2.
    click("tick2");
    click("tick0");
    click("move");
    ASSERT_EQ(fake.moves.size(), 1u);
    ASSERT_EQ(fake.moves[0].items.size(), 2u);
    EXPECT_EQ(fake.moves[0].items[0].index, 0u);
    EXPECT_EQ(fake.moves[0].items[1].index, 2u);

    EXPECT_EQ(at("move").caption, "暂停");
    click("move");
    EXPECT_TRUE(state.pause_flag.is_set());
    EXPECT_EQ(at("move").caption, "继续");
    EXPECT_FALSE(at("scan").disabled) << "a paused move lets a scan start";
    click("move");
    EXPECT_FALSE(state.pause_flag.is_set());
    // Pausing and resuming go through the same button as starting, so this makes sure neither
    // click started a second move.
    EXPECT_EQ(fake.moves.size(), 1u);
}

// Most folders of a real profile sit under a tenth of their root: on
// request they are listed too, sorted with the rest, and can be ticked.
TEST_F(ViewsTest, ShowEveryFolderListsTheSmallerOnesSortedAndHidesThemAgain) {
    // The first list holds the folders shown at once, the second the smaller ones held back until
    // asked for. Once shown they join state.items, giving 9000, 600, 300.
    apply_event(state, ScanDone{{folder("Big", 9000)}, {folder("Game", 600), folder("Temp", 300)}});
    frame();
    EXPECT_FALSE(ui_.shown("name1"));
    click("show_all");
    frame();
    ASSERT_EQ(state.items.size(), 3u);
    EXPECT_EQ(at("name0").caption, "Big");
    EXPECT_EQ(at("name1").caption, "Game");
    EXPECT_EQ(at("name2").caption, "Temp");
    click("tick1");
    EXPECT_TRUE(state.selected.contains("/data/Game"));

    click("show_all");
    frame();
    EXPECT_FALSE(ui_.shown("name1"));
    // Hiding a row must also drop its tick, or the move would include a folder the user no longer
    // sees.
    EXPECT_FALSE(state.selected.contains("/data/Game")) << "a hidden folder is not moved";
    english();
    frame();
    EXPECT_EQ(at("show_all").caption, "Show every folder");
}

// The atlas holds the basic plane only: an emoji in a name is shown by its
// code, so two folders that differ in one emoji still look different.
TEST_F(ViewsTest, NamesWithEmojiStayTellableApart) {
    state.items = {folder("\U0001F600Games", 20), folder("\U0001F601Games", 10), folder("鑫–é", 5)};
    frame();
    EXPECT_EQ(at("name0").caption, "[U+1F600]Games");
    EXPECT_EQ(at("name1").caption, "[U+1F601]Games");
    EXPECT_EQ(at("name2").caption, "鑫–é") << "the basic plane stays as it is";
}

// The selection holds paths and not row numbers, so ticks stay with their folders when the list is
// sorted or grows. Ticking row 4 before row 1 gives the same selection as the other way round.
TEST_F(ViewsTest, TickingRows) {
    fill_list(5);
    frame();
    click("tick3");
    EXPECT_EQ(state.selected, paths({3}));
    click("tick3");
    EXPECT_TRUE(state.selected.empty());
    click("tick4");
    click("tick1");
    EXPECT_EQ(state.selected, paths({1, 4}));
    click("select_none");
    EXPECT_TRUE(state.selected.empty());
    click("select_all");
    EXPECT_EQ(state.selected, paths({0, 1, 2, 3, 4}));
}

// A running job relies on the selection staying as it was, so ticks are frozen, but opening a
// folder from its name or path changes nothing and stays possible.
TEST_F(ViewsTest, BusyFreezesTheTicksButNotTheLinks) {
    fill_list(2);
    state.busy_kind = BusyKind::Move;
    frame();
    EXPECT_TRUE(at("tick0").disabled);
    click("tick0");
    EXPECT_TRUE(state.selected.empty());

    click("name1");
    click("path0");
#ifdef _WIN32
    // Here the commands are compared in click order: row 1 by its name, then row 0 by its path.
    const std::vector<std::vector<std::string>> expected = {{"explorer", "/data/folder1"}, {"explorer", "/data/folder0"}};
    EXPECT_EQ(platform_.spawned, expected);
#else
    // Each opener runs on a thread of its own, in either order.
    std::set<std::vector<std::string>> opened;
    // Waits at most 500 times 10 ms, about five seconds, and stops as soon as both commands have
    // been seen.
    for (int i = 0; i < 500 && opened.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto commands = platform_.commands();
        opened = {commands.begin(), commands.end()};
    }
    const std::set<std::vector<std::string>> expected = {{"xdg-open", "/data/folder1"}, {"xdg-open", "/data/folder0"}};
    EXPECT_EQ(opened, expected);
#endif
}

TEST_F(ViewsTest, RowTextsAndStates) {
    state.items = {folder("Foo", 13312000000u), folder("Bar", 4096), folder("", 2048, RootKind::Roaming)};
    tick({0});
    // Row states are keyed by the folder's path, so they are found again whatever position the row
    // has.
    state.rows["/data/Foo"] = RowState{RowStatus::moved, "/mnt/t/Local/Foo", ""};
    state.rows["/data/Bar"] = RowState{RowStatus::failed, "", "Bar 失败: No space left on device (os error 28)"};
    frame();
    EXPECT_EQ(at("name0").caption, "Foo");
    EXPECT_EQ(at("path0").caption, "/data/Foo");
    // An empty name must still give a row of its own, with its size counted in the Roaming total.
    EXPECT_EQ(at("name2").caption, "");
    EXPECT_EQ(at("moved0").caption, "✅");
    EXPECT_TRUE(at("tick0").disabled) << "a moved folder cannot be moved again";
    EXPECT_FALSE(ui_.shown("moved2"));
    EXPECT_EQ(at("failed1").caption, "Bar 失败: No space left on device (os error 28)");
    // A moved folder still counts in its root's total. 13312000000 + 4096 bytes divided by 1024
    // three times is about 12.398, shown as 12.40 GB.
    EXPECT_EQ(at("total_local").caption, "2 个文件夹，共 12.40 GB");
    EXPECT_EQ(at("total_roaming").caption, "1 个文件夹，共 2.00 KB");
    english();
    frame();
    EXPECT_EQ(at("total_local").caption, "2 folders, 12.40 GB");
    // English needs a singular for one folder, where the Chinese text is the same for any number.
    EXPECT_EQ(at("total_roaming").caption, "1 folder, 2.00 KB");
}

// Progress events carry the bytes added since the last one, not a running total. After 1000 bytes
// finish folder a, the next 100 belong to b, which has 400, so its row shows 25% although the
// whole move stands at 1100 of 1400.
TEST_F(ViewsTest, MovingRowShowsItsOwnProgress) {
    state.items = {folder("a", 1000), folder("b", 400)};
    tick({0, 1});
    start_move(state, ui);
    state.events_tx.send(MoveStarted{1400});
    state.events_tx.send(MoveProgress{1000});
    state.events_tx.send(ItemMoved{0});
    state.events_tx.send(MoveProgress{100});
    frame();
    EXPECT_EQ(at("current").caption, "正在迁移: b");
    EXPECT_EQ(at("row_progress").caption, "25%");
    EXPECT_EQ(at("status1").caption, "迁移中 25%");
    EXPECT_EQ(at("moved0").caption, "✅");

    // With a move running, this click pauses it. A paused move has nothing to animate, so the
    // window may sleep until there is input.
    click("move");
    EXPECT_EQ(at("paused").caption, "已暂停");
    EXPECT_FALSE(ui_.shown("speed")) << "no speed while nothing moves";
    EXPECT_EQ(ui.wish.next, NextFrame::on_input) << "a paused move draws nothing";
}

TEST_F(ViewsTest, HeaderSortsBySizeAndName) {
    // Sizes and names are chosen so that the orders differ: by size C, a, b, and by name a, b, C.
    state.items = {folder("b", 1), folder("C", 3), folder("a", 2)};
    frame();
    frame();
    auto names = [&] {
        std::string out;
        for (const auto& item : state.items) out += item.name;
        return out;
    };
    EXPECT_EQ(names(), "Cab") << "largest first";
    click("header1");
    // Letter case is ignored; a plain byte comparison would put the capital C first and give
    // "Cab", the same as the order by size.
    EXPECT_EQ(names(), "abC") << "names from A";
    click("header1");
    EXPECT_EQ(names(), "Cba");
    click("header2");
    // A first click sorts names upwards but sizes downwards, as the largest folders are what the
    // user looks for.
    EXPECT_EQ(names(), "Cab") << "sizes from the largest";
}

// Real folders are needed here, because the panel compares the file systems that the source and
// the target are on.
TEST_F(ViewsTest, TargetPanelWarnsBeforeTheMove) {
    TempDir disk;
    std::filesystem::create_directories(disk / "app");
    state.items = {FolderItem{disk / "app", "app", 10, RootKind::Local, {.allocated = 10}}};
    tick({0});
    // AppData is not created, yet its file system must still be known: the panel shows both that
    // the target is missing and that it shares a disk with the folder, so 0 B would be freed.
    set_target_root(state, disk / "AppData");
    frame();
    EXPECT_EQ(at("target_warning").caption, "目标与所选文件夹在同一文件系统上，迁移不会释放空间");
    EXPECT_EQ(at("target_missing").caption, "目标不存在，迁移时将创建");
    EXPECT_EQ(at("will_free").caption, "将从系统盘释放 0 B");

    // Shared memory is a file system of its own, so all 10 allocated bytes now count as freed.
    TempDir other = TempDir::on_shm();
    set_target_root(state, other.path());
    frame();
    EXPECT_FALSE(ui_.shown("target_warning"));
    EXPECT_FALSE(ui_.shown("target_missing"));
    // Only the beginning is compared, since what follows the type depends on the machine.
    EXPECT_EQ(at("target_fs").caption.rfind("文件系统: tmpfs", 0), 0u) << at("target_fs").caption;
    EXPECT_EQ(at("will_free").caption, "将从系统盘释放 10 B");
}

// Moved data takes the access rules of an existing target root where the
// program did not make the folders: one that lets other accounts in is named.
TEST_F(ViewsTest, TargetPanelWarnsOfATargetRootOtherAccountsMayOpen) {
    TempDir disk;
    TempDir other = TempDir::on_shm();
    std::filesystem::create_directories(disk / "app");
    state.items = {FolderItem{disk / "app", "app", 10, RootKind::Local}};
    tick({0});
    // The platform's answer is faked, so the test needs no second account and no real access
    // rules.
    platform_.set_lets_others_in(true);
    set_target_root(state, other / "AppData");
    frame();
    EXPECT_FALSE(ui_.shown("target_open")) << "a target the move makes is made private";

    std::filesystem::create_directories(other / "AppData");
    // The path is the same, but the folder now exists. Setting it again makes the panel look at
    // the target afresh, as it does below after the platform's answer changes.
    set_target_root(state, other / "AppData");
    frame();
    EXPECT_EQ(at("target_open").caption, "本机其他账户也能打开目标根目录，迁移过去的数据可能被他们读取");
    english();
    frame();
    EXPECT_EQ(at("target_open").caption,
              "Other accounts on this computer can open the target root: data moved there may be readable by them");

    platform_.set_lets_others_in(false);
    set_target_root(state, other / "AppData");
    frame();
    EXPECT_FALSE(ui_.shown("target_open"));
}

// Once a move runs, the target it was checked against is being filled: the
// warnings about a move still to start go, the figures follow each folder.
TEST_F(ViewsTest, TargetPanelDuringAMove) {
    TempDir disk;
    TempDir other = TempDir::on_shm();
    std::filesystem::create_directories(disk / "a");
    std::filesystem::create_directories(disk / "b");
    state.items = {FolderItem{disk / "a", "a", 10, RootKind::Local, {.allocated = 10}},
                   FolderItem{disk / "b", "b", 20, RootKind::Local, {.allocated = 20}}};
    tick({0, 1});
    set_target_root(state, other / "AppData");
    frame();
    ASSERT_TRUE(ui_.shown("target_missing"));
    // From here the fake move holds the state busy; the folders on disk are never touched by it,
    // so the test makes the target itself.
    start_move(state, ui);
    ASSERT_EQ(state.busy_kind, BusyKind::Move);
    frame();
    EXPECT_FALSE(ui_.shown("target_missing"));
    EXPECT_EQ(at("will_free").caption, "将从系统盘释放 30 B");

    std::filesystem::create_directories(other / "AppData");
    // Copied before the event is applied, so its index and size stay usable whatever the event
    // does to the list of work.
    const MoveItem first = state.move_work.front();
    apply_event(state, ItemMoved{first.index});
    // The event only marks the facts about the target as out of date; the next frame reads them
    // again and then finds the folder created above.
    EXPECT_TRUE(state.target_stale);
    frame();
    EXPECT_TRUE(state.target.exists);
    // The test does not assume which folder goes first: 20 bytes are left if it was a, 10 if it
    // was b.
    EXPECT_EQ(state.target.ticked_bytes, 30u - first.folder.size) << "only what is left to move";
}

TEST_F(ViewsTest, TheTargetCanBeTyped) {
    frame();
    click("target_root");
    ImGuiIO& io = ImGui::GetIO();
    // No window backend fills ImGui's key map here, so the A key has to be mapped before Ctrl+A
    // can select the old path. Without the selection the typed text would be added to it instead
    // of replacing it.
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyCtrl = true;
    io.KeysDown['A'] = true;
    frame();
    io.KeysDown['A'] = false;
    io.KeyCtrl = false;
    for (int i = 0; i < 4; ++i) frame();  // the window draws on while the selection waits
    io.AddInputCharactersUTF8("/srv/big");
    frame();
    frame();
    EXPECT_EQ(state.target_input, "/srv/big");
    // Typing alone changes the target that a move uses; no Enter or loss of focus is needed first.
    EXPECT_EQ(state.target_root, std::filesystem::path("/srv/big"));
}

TEST_F(ViewsTest, TabReachesEveryControl) {
    fill_list(2);
    frame();
    std::set<std::string> reached;
    // Sixty steps are well above the number of controls in this window, so the focus has time to
    // pass through them all wherever it starts.
    for (int i = 0; i < 60; ++i) {
        // Set for one frame and cleared again, so each round asks for exactly one step.
        ui.tab_steps = 1;
        frame();
        ui.tab_steps = 0;
        // Zero marks a probe without a widget, and ImGui also reports zero when nothing has the
        // focus; without the first test plain text would then count as reached.
        for (const auto& item : ui_.items())
            if (item.widget != 0 && item.widget == ImGui::GetFocusID()) reached.insert(item.id);
    }
    for (const char* id : {"scan", "move", "open_log", "language", "target_root", "browse", "auto_kill",
                           "parallel_copy", "workers", "select_all", "select_none", "tick0", "name0", "path0",
                           "tick1", "name1", "path1"})
        EXPECT_TRUE(reached.contains(id)) << id;
    EXPECT_FALSE(reached.contains("status")) << "plain text takes no focus";
}

// Tab to a button, then Enter: it is pressed, as with Space.
TEST_F(ViewsTest, EnterPressesTheFocusedButton) {
    fill_list(2);
    ImGuiIO& io = ImGui::GetIO();
    // ImGui presses a focused button from the keyboard only with this flag set, and the keys must
    // be mapped as well.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.KeyMap[ImGuiKey_Enter] = 257;
    io.KeyMap[ImGuiKey_Space] = 32;
    frame();
    // Ends on the wanted button or after 60 steps, and the assertion below tells the two apart.
    for (int i = 0; i < 60 && ImGui::GetFocusID() != at("select_all").widget; ++i) {
        ui.tab_steps = 1;
        frame();
        ui.tab_steps = 0;
    }
    ASSERT_EQ(ImGui::GetFocusID(), at("select_all").widget);
    InputQueue queue;
    // Press and release are queued together, as a quick tap would arrive. Drawing a frame after
    // each apply that had something to hand over lets ImGui see the key down before it sees it up.
    queue.key(257, true, {});
    queue.key(257, false, {});
    while (queue.apply(io)) frame();
    frame();
    frame();
    EXPECT_EQ(state.selected.size(), 2u);
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

// Paused, the row and the close question say so: no "Moving", no "keep moving".
TEST_F(ViewsTest, APausedMoveSaysPausedInItsRowAndOffersResumeOnClose) {
    ask_to_close_during_a_move();
    EXPECT_EQ(at("close_cancel").caption, "继续迁移");
    click("close_cancel");
    // Pauses the move without the button, so that the question can be asked again in the other
    // state.
    toggle_pause(state);
    frame();
    // Only the start is compared, because the row's text goes on with its progress.
    EXPECT_TRUE(at("status0").caption.starts_with("已暂停")) << at("status0").caption;
    EXPECT_FALSE(request_close(state));
    frame();
    frame();
    // While paused the same button both dismisses the question and resumes the move, so its
    // caption must promise that.
    EXPECT_EQ(at("close_cancel").caption, "继续");
    click("close_cancel");
    EXPECT_FALSE(state.paused) << "resumed";
    EXPECT_FALSE(state.pause_flag.is_set());
    EXPECT_NE(state.close, CloseStage::asked);
    EXPECT_TRUE(at("status0").caption.starts_with("迁移中")) << at("status0").caption;
}

TEST_F(ViewsTest, CloseDialogDuringAMove) {
    ask_to_close_during_a_move();
    ASSERT_TRUE(ui_.shown("close_confirm"));
    click("close_cancel");
    EXPECT_NE(state.close, CloseStage::asked);
    EXPECT_FALSE(ui_.shown("close_confirm"));

    // False means the window must stay open: a move is running, so the request only brings up the
    // question.
    EXPECT_FALSE(request_close(state));
    frame();
    frame();
    click("close_confirm");
    EXPECT_TRUE(state.cancel_flag.is_set());
    EXPECT_TRUE(ui_.shown("closing"));
    // Confirming asks the move to stop but does not end it. The window waits, saying that it is
    // closing, until MoveFinished arrives, so that the job is not cut off in the middle.
    EXPECT_FALSE(ui.wish.close);
    state.events_tx.send(MoveFinished{});
    frame();
    EXPECT_TRUE(ui.wish.close);
}

TEST_F(ViewsTest, WorkerSliderStaysWithinItsBounds) {
    frame();
    // A copy and not a reference, because the drags below draw new frames and still need the
    // position from this one.
    const ProbedItem slider = at("workers");
    EXPECT_EQ(slider.caption, "6");
    // Dragged 400 pixels past the end, so the value must be held at 16; the drag the other way
    // must stop at 2.
    ui_.drag(slider.centre(), ImVec2(slider.max.x + 400, slider.centre().y), state, ui);
    EXPECT_EQ(state.worker_count, 16u);
    // Starts just inside the right edge, where the first drag left the handle.
    ui_.drag(ImVec2(slider.max.x - 2, slider.centre().y), ImVec2(slider.min.x - 400, slider.centre().y), state,
             ui);
    EXPECT_EQ(state.worker_count, 2u);

    click("parallel_copy");
    EXPECT_FALSE(state.parallel_copy);
    EXPECT_FALSE(ui_.shown("workers"));
    EXPECT_TRUE(ui_.shown("hint"));
    click("parallel_copy");
    EXPECT_EQ(at("workers").caption, "2") << "the slider comes back with the last value";
}

// Unlike the ticks and the choice of target, these options stay open to change while a job is
// busy.
TEST_F(ViewsTest, OptionsRespondWhileAMoveRuns) {
    state.busy_kind = BusyKind::Move;
    frame();
    click("auto_kill");
    EXPECT_TRUE(state.auto_kill);
    click("parallel_copy");
    EXPECT_FALSE(state.parallel_copy);
}

// Verification is chosen per move: off at start, fixed while one runs.
TEST_F(ViewsTest, VerifyOptionStartsOffAndIsFixedDuringAMove) {
    frame();
    EXPECT_EQ(at("verify_copy").caption, "迁移后逐个文件校验副本（较慢）");
    EXPECT_FALSE(at("verify_copy").disabled);
    click("verify_copy");
    // Switched on before the job begins, since the control is greyed out as soon as a move is
    // running.
    EXPECT_TRUE(state.verify_copy);
    state.busy_kind = BusyKind::Move;
    frame();
    EXPECT_TRUE(at("verify_copy").disabled);
}

TEST_F(ViewsTest, TheVersionIsShownBesideTheSteps) {
    frame();
    EXPECT_EQ(at("version").caption, std::string("Quorvane ") + app_version());
    EXPECT_FALSE(std::string(app_version()).empty());
}

TEST_F(ViewsTest, HintTooltip) {
    frame();
    EXPECT_EQ(at("hint").caption, "？");
    EXPECT_FALSE(ui_.shown("hint_tooltip"));
    ui_.hover("hint", state, ui);
    EXPECT_EQ(at("hint_tooltip").caption, "建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。");
}

// A path the column cuts shows whole on hover; one that fits has no tooltip.
TEST_F(ViewsTest, ACutPathShowsWholeOnHover) {
    // Three hundred letters make the path wider than its column at any likely window size, while
    // "/data/b" fits.
    const std::string deep = "/data/" + std::string(300, 'd') + "/App";
    state.items = {FolderItem{deep, "App", 20, RootKind::Local}, folder("b", 10)};
    frame();
    // Near its start: the rest of it lies beyond the window.
    ImGui::GetIO().MousePos = ImVec2(at("path0").min.x + 5, at("path0").centre().y);
    frame();
    frame();
    EXPECT_EQ(at("path_tooltip0").caption, deep);
    ui_.hover("path1", state, ui);
    EXPECT_FALSE(ui_.shown("path_tooltip1"));
}

TEST_F(ViewsTest, BrowseReplacesTheTargetRootOnlyWhenAFolderIsChosen) {
    // Stands in for the chooser program: exit code 1 means that the user cancelled, so the target
    // must stay.
    platform_.set_run_captured([](const std::string&, const std::vector<std::string>&) {
        return CommandOutput{1, "", ""};
    });
    frame();
    const auto before = state.target_root;
    click("browse");
    EXPECT_EQ(state.target_root, before);

    platform_.set_run_captured([](const std::string&, const std::vector<std::string>&) {
        // The chooser ends its answer with a line break, which must not become part of the path.
        return CommandOutput{0, "/media/big/AppData\n", ""};
    });
    click("browse");
    EXPECT_EQ(state.target_root, std::filesystem::path("/media/big/AppData"));
    frame();
    EXPECT_EQ(at("target_root").caption, "/media/big/AppData");

    state.busy_kind = BusyKind::Scan;
    frame();
    // Counted rather than expected to be empty, because the two earlier clicks have already run
    // commands.
    const std::size_t runs = platform_.commands().size();
    click("browse");
    EXPECT_EQ(platform_.commands().size(), runs) << "greyed out while busy";
}

// Without a chooser (or with a broken one) the user is told and can type at
// once; a cancel says nothing and leaves the keyboard where it was.
TEST_F(ViewsTest, BrowseWithoutAWorkingChooserHandsOverToTheEditField) {
    struct Case {
        const char* name;
        // Takes the name of the program being tried. The first case fails for whichever one is
        // asked, which is how the code learns that there is no chooser at all.
        std::function<Result<CommandOutput>(const std::string&)> reply;
        std::string status;
        bool field_focused;
    };
    const Case cases[] = {
        {"no chooser", [](const std::string&) -> Result<CommandOutput> { return fail("not found"); },
         "未找到文件夹选择程序 (zenity 或 kdialog)，请直接输入目标路径", true},
        {"a broken chooser", [](const std::string&) { return CommandOutput{5, "", "no display"}; },
         "文件夹选择窗口出错: zenity (no display)", true},
        {"cancelled", [](const std::string&) { return CommandOutput{1, "", ""}; }, "准备就绪", false},
    };
    frame();
    const auto before = state.target_root;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same target, status and lack of focus, so a result left by the
        // case before cannot make this one pass.
        set_target_root(state, before);
        state.status = "准备就绪";
        ImGui::ClearActiveID();
        platform_.set_run_captured([&](const std::string& p, const std::vector<std::string>&) { return c.reply(p); });
        frame();
        click("browse");
        frame();  // the field takes the focus on the frame after the request
        EXPECT_EQ(state.status, c.status);
        EXPECT_EQ(state.target_root, before);
        // Compares two truths, so a cancel that takes the focus fails just as a broken chooser
        // that does not.
        EXPECT_EQ(ImGui::GetActiveID() == at("target_root").widget, c.field_focused);
        if (!c.field_focused) continue;
        ImGui::GetIO().AddInputCharactersUTF8("/x");
        frame();
        frame();
        // Searched for and not compared whole, since the old path may still stand in the field
        // around the typed text.
        EXPECT_NE(state.target_input.find("/x"), std::string::npos) << "typed without a click first";
    }
}

TEST_F(ViewsTest, BrowseStatusInEnglish) {
    english();
    // A state of its own, given picks directly, so that outcomes a chooser program on this
    // platform would not produce can be checked as well.
    AppState s = make_app_state();
    s.language = Language::English;
    apply_folder_pick(s, FolderPick{PickOutcome::no_chooser, {}, {}});
    EXPECT_EQ(s.status, "No folder chooser found (zenity or kdialog): type the target path");
    apply_folder_pick(s, FolderPick{PickOutcome::failed, {}, "Class not registered (os error -2147221164)"});
    EXPECT_EQ(s.status, "The folder chooser failed: Class not registered (os error -2147221164)");
    // Only a request: the field takes the keyboard when a later frame is drawn.
    EXPECT_TRUE(s.focus_target);
}

// Without a font that draws Chinese its name and captions would be question
// marks: the list offers English only, and saying why.
TEST_F(ViewsTest, ChineseIsNotOfferedWithoutAFontThatDrawsIt) {
    state.chinese_font = false;
    // English is chosen first because the fixture starts in Chinese, and the missing font stops a
    // switch to Chinese, not one away from it.
    choose_language(state, Language::English);
    frame();
    click("language");
    EXPECT_TRUE(ui_.shown("language_en"));
    EXPECT_FALSE(ui_.shown("language_zh"));
    // Leaving Chinese out of the list is not enough; the command itself must refuse it too,
    // whoever calls it.
    choose_language(state, Language::Chinese);
    EXPECT_EQ(state.language, Language::English);
    EXPECT_EQ(tr("未找到中文字体，无法显示中文"), "No Chinese font was found, so Chinese cannot be shown");
}

TEST_F(ViewsTest, LanguageSelectorSwitchesTheCaptions) {
    frame();
    EXPECT_EQ(at("language").caption, "中文");
    click("language");
    ASSERT_TRUE(ui_.shown("language_en"));
    click("language_en");
    EXPECT_EQ(state.language, Language::English);
    EXPECT_EQ(current_language(), Language::English);
    // The status was set while Chinese was in force, so it has to be put into the new language as
    // well, not just the captions.
    EXPECT_EQ(state.status, "Ready");
    frame();
    EXPECT_EQ(at("scan").caption, "Scan Large Folders");
    EXPECT_EQ(at("move").caption, "Move Folders");
    EXPECT_EQ(at("open_log").caption, "Open Log");
    EXPECT_EQ(at("browse").caption, "Browse...");
    EXPECT_EQ(at("auto_kill").caption, "Auto-kill locking processes (Use with caution)");
    EXPECT_EQ(at("parallel_copy").caption, "Parallel copy");
    EXPECT_EQ(at("language").caption, "English");
    EXPECT_EQ(at("hint").caption, "？");
}

TEST_F(ViewsTest, OpenLogWithoutALogLocationDoesNothing) {
    platform_.set_local_app_data(fail("environment variable not found"));
    frame();
    click("open_log");
    // Programs can be recorded in either place depending on the platform, so both must be empty.
    EXPECT_TRUE(platform_.commands().empty());
    EXPECT_TRUE(platform_.spawned.empty());
    EXPECT_EQ(state.status, "准备就绪");
}

TEST_F(ViewsTest, MoveProgressPanel) {
    state.busy_kind = BusyKind::Move;
    state.total_bytes = 1000;
    // 429 of 1000 is 42.9 percent and shows as 42%: the fraction is dropped, so 100% cannot appear
    // before the last byte.
    state.copied_bytes = 429;
    state.speed = 2048;
    // 75 seconds are split into 1m 15s.
    state.eta_secs = 75;
    frame();
    EXPECT_EQ(at("progress").caption, "42%");
    EXPECT_EQ(at("sizes").caption, "429 B/1000 B");
    EXPECT_EQ(at("speed").caption, "速度: 2.00 KB/s");
    EXPECT_EQ(at("eta").caption, "剩余: 1m 15s");
    EXPECT_EQ(ui.wish.next, NextFrame::soon) << "the figures move while a move runs";

    // The language switches the panel's texts at the next frame.
    click("language");
    click("language_en");
    frame();
    EXPECT_EQ(at("speed").caption, "Speed: 2.00 KB/s");
    EXPECT_EQ(at("eta").caption, "ETA: 1m 15s");

    state.busy_kind = BusyKind::Idle;
    frame();
    // With no job running nothing changes by itself, so the window stops asking for frames.
    EXPECT_EQ(ui.wish.next, NextFrame::on_input);
}

// The move ends while "A move is in progress" asks: the question goes, and a
// close confirmed at that moment stops nothing and closes.
TEST_F(ViewsTest, TheCloseQuestionEndsWithTheMove) {
    ask_to_close_during_a_move();
    ASSERT_TRUE(ui_.shown("close_question"));
    apply_event(state, MoveFinished{});
    frame();
    frame();
    EXPECT_FALSE(ui_.shown("close_question"));
    EXPECT_NE(state.close, CloseStage::asked);

    // Puts the question back by hand to play a click that lands just as the move ends. With
    // nothing left to stop, confirming must not set the cancel flag, which could otherwise reach a
    // later move, nor log a stop that never happened.
    state.close = CloseStage::asked;
    confirm_close(state);
    EXPECT_TRUE(ready_to_close(state));
    EXPECT_FALSE(state.cancel_flag.is_set());
    EXPECT_FALSE(logged(home_.path(), "window closed during a move: the move is told to stop"));
}

// Once every folder is linked only the old copies are being freed: the
// question says what closing leaves, and the panel shows the bytes freed.
TEST_F(ViewsTest, TheCloseQuestionSaysWhenOnlyTheFreeingIsLeft) {
    ask_to_close_during_a_move();
    ASSERT_TRUE(ui_.shown("close_question"));
    EXPECT_EQ(at("close_question").caption, tr(caption::close_question));
    EXPECT_FALSE(ui_.shown("freed"));

    // Freeing is reported first and then the only folder is marked as moved, with no MoveFinished,
    // so the job is still busy while no folder is left to link.
    apply_event(state, FreeingProgress{0, 0});
    apply_event(state, ItemMoved{0});
    frame();
    frame();
    EXPECT_EQ(at("close_question").caption, tr(caption::close_question_freeing));
    EXPECT_TRUE(ui_.shown("freed"));
    EXPECT_TRUE(ui_.shown("freeing0"));
}

// After a move back the folder's row no longer says where it went, and it
// may be ticked again, without a rescan. A failed move back leaves it moved.
TEST_F(ViewsTest, AFolderMovedBackIsAnOrdinaryRowAgain) {
    // A real link: a move back reads the folder's health before it starts.
    const std::filesystem::path link = home_ / "a", target = home_ / "t" / "Local" / "a";
    std::filesystem::create_directories(target);
    std::filesystem::create_directory_symlink(target, link);
    state.items = {FolderItem{link, "a", 10, RootKind::Local}};
    const RelocatedFolder relocated{link, target, 10};
    // The failure comes first, so the same folder is then moved back successfully after a failed
    // attempt.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "moved back");
        state.rows[link] = RowState{RowStatus::moved, target, ""};
        start_move_back(state, ui, relocated);
        ASSERT_EQ(state.busy_kind, BusyKind::Move);
        apply_event(state, MoveStarted{10});
        // MoveFinished arrives in both cases, so an error reported before it is the only thing
        // that tells a failed move back from a good one.
        if (fails) apply_event(state, MoveError{"a 失败: x"});
        apply_event(state, MoveFinished{});
        frame();
        EXPECT_EQ(ui_.shown("moved0"), fails);
        EXPECT_EQ(at("tick0").disabled, fails);
        // Clears what the finished move back left waiting, so the second round starts as the first
        // did.
        state.relocated_pending = false;
        state.relocated_action = {};
    }
}

}  // namespace
}  // namespace qv::test
