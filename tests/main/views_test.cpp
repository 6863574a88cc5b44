#include <string>

#include "app_fixture.h"
#include "headless_ui.h"

namespace qv::test {
namespace {

class ViewsTest : public AppTest {
protected:
    void frame() { ui_.frame(state, ui); }
    void click(std::string_view id) { ui_.click(id, state, ui); }
    const ProbedItem& at(std::string_view id) { return ui_.at(id); }

    void fill_list(int rows) {
        for (int i = 0; i < rows; ++i)
            state.items.push_back(folder("folder" + std::to_string(i), 1000u * (i + 1),
                                         i % 2 ? RootKind::Roaming : RootKind::Local));
    }

    HeadlessUi ui_;
};

TEST_F(ViewsTest, CommandCaptionsAndEnabledStatesPerState) {
    struct Row {
        const char* name;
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
        state.busy = r.busy;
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
        EXPECT_EQ(b.max.y - b.min.y, 36.0f) << id;
    }
    EXPECT_EQ(at("open_log").max.x - at("open_log").min.x, 130.0f);
}

TEST_F(ViewsTest, ScanButtonStartsAScanAndShowsItsProgress) {
    frame();
    click("scan");
    EXPECT_EQ(fake.scans, 1);
    EXPECT_TRUE(state.scanning);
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
    click("move");
    EXPECT_EQ(state.status, "请先勾选需要迁移的文件夹");
    EXPECT_EQ(at("status").caption, "请先勾选需要迁移的文件夹");

    click("tick2");
    click("tick0");
    click("move");
    ASSERT_EQ(fake.moves.size(), 1u);
    ASSERT_EQ(fake.moves[0].items.size(), 2u);
    EXPECT_EQ(fake.moves[0].items[0].index, 0u);
    EXPECT_EQ(fake.moves[0].items[1].index, 2u);

    EXPECT_EQ(at("move").caption, "暂停");
    click("move");
    EXPECT_TRUE(state.pause_flag->load());
    EXPECT_EQ(at("move").caption, "继续");
    EXPECT_FALSE(at("scan").disabled) << "a paused move lets a scan start";
    click("move");
    EXPECT_FALSE(state.pause_flag->load());
    EXPECT_EQ(fake.moves.size(), 1u);
}

TEST_F(ViewsTest, TickingRows) {
    fill_list(5);
    frame();
    click("tick3");
    EXPECT_EQ(state.selected, (std::set<std::size_t>{3}));
    click("tick3");
    EXPECT_TRUE(state.selected.empty());
    click("tick4");
    click("tick1");
    EXPECT_EQ(state.selected, (std::set<std::size_t>{1, 4}));
}

TEST_F(ViewsTest, BusyFreezesTheTicksButNotTheLinks) {
    fill_list(2);
    state.busy = true;
    state.busy_kind = BusyKind::Move;
    frame();
    EXPECT_TRUE(at("tick0").disabled);
    click("tick0");
    EXPECT_TRUE(state.selected.empty());

    click("name1");
    click("path0");
    ASSERT_EQ(platform_.spawned.size(), 2u);
    EXPECT_EQ(platform_.spawned[0], (std::vector<std::string>{"xdg-open", "/data/folder1"}));
    EXPECT_EQ(platform_.spawned[1], (std::vector<std::string>{"xdg-open", "/data/folder0"}));
}

TEST_F(ViewsTest, RowTextsAndMovedMark) {
    state.items = {folder("Foo", 13312000000u), folder("", 2048, RootKind::Roaming)};
    state.selected = {0};
    state.moved = {0};
    frame();
    EXPECT_EQ(at("name0").caption, "Foo (12.40 GB)");
    EXPECT_EQ(at("path0").caption, "/data/Foo");
    EXPECT_EQ(at("name1").caption, " (2.00 KB)");
    EXPECT_TRUE(ui_.shown("moved0"));
    EXPECT_EQ(at("moved0").caption, "✅");
    EXPECT_FALSE(ui_.shown("moved1"));
}

TEST_F(ViewsTest, WorkerSliderStaysWithinItsBounds) {
    frame();
    const ProbedItem slider = at("workers");
    EXPECT_EQ(slider.caption, "6");
    ui_.drag(slider.centre(), ImVec2(slider.max.x + 400, slider.centre().y), state, ui);
    EXPECT_EQ(state.worker_count, 16u);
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

TEST_F(ViewsTest, OptionsRespondWhileAMoveRuns) {
    state.busy = true;
    state.busy_kind = BusyKind::Move;
    frame();
    click("auto_kill");
    EXPECT_TRUE(state.auto_kill);
    click("parallel_copy");
    EXPECT_FALSE(state.parallel_copy);
}

TEST_F(ViewsTest, HintTooltip) {
    frame();
    EXPECT_EQ(at("hint").caption, "？");
    EXPECT_FALSE(ui_.shown("hint_tooltip"));
    ui_.hover("hint", state, ui);
    EXPECT_EQ(at("hint_tooltip").caption, "建议 SSD 硬盘使用，机械硬盘可能变慢或卡顿。");
}

TEST_F(ViewsTest, BrowseReplacesTheTargetRootOnlyWhenAFolderIsChosen) {
    platform_.set_run_captured([](const std::string&, const std::vector<std::string>&) {
        return CommandOutput{1, "", ""};
    });
    frame();
    const auto before = state.target_root;
    click("browse");
    EXPECT_EQ(state.target_root, before);

    platform_.set_run_captured([](const std::string&, const std::vector<std::string>&) {
        return CommandOutput{0, "/media/big/AppData\n", ""};
    });
    click("browse");
    EXPECT_EQ(state.target_root, std::filesystem::path("/media/big/AppData"));
    frame();
    EXPECT_EQ(at("target_root").caption, "/media/big/AppData");

    state.busy = true;
    state.busy_kind = BusyKind::Scan;
    frame();
    const std::size_t runs = platform_.commands().size();
    click("browse");
    EXPECT_EQ(platform_.commands().size(), runs) << "greyed out while busy";
}

TEST_F(ViewsTest, LanguageSelectorSwitchesTheCaptions) {
    frame();
    EXPECT_EQ(at("language").caption, "中文");
    click("language");
    ASSERT_TRUE(ui_.shown("language_en"));
    click("language_en");
    EXPECT_EQ(state.language, Language::English);
    EXPECT_EQ(current_language(), Language::English);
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
    EXPECT_TRUE(platform_.commands().empty());
    EXPECT_TRUE(platform_.spawned.empty());
    EXPECT_EQ(state.status, "准备就绪");
}

TEST_F(ViewsTest, MoveProgressPanel) {
    state.busy = true;
    state.busy_kind = BusyKind::Move;
    state.total_bytes = 1000;
    state.copied_bytes = 429;
    state.speed = 2048;
    state.eta_secs = 75;
    frame();
    EXPECT_EQ(at("progress").caption, "42%");
    EXPECT_EQ(at("sizes").caption, "429 B/1000 B");
    EXPECT_EQ(at("speed").caption, "速度: 2.00 KB/s");
    EXPECT_EQ(at("eta").caption, "剩余: 1m 15s");
    EXPECT_TRUE(ui.frame_again) << "continuous frames while a move runs";

    // The language switches the panel's texts at the next frame.
    click("language");
    click("language_en");
    frame();
    EXPECT_EQ(at("speed").caption, "Speed: 2.00 KB/s");
    EXPECT_EQ(at("eta").caption, "ETA: 1m 15s");

    state.busy_kind = BusyKind::Scan;
    frame();
    EXPECT_FALSE(ui.frame_again);
}

}  // namespace
}  // namespace qv::test
