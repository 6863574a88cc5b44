// The relocated folders are listed and measured by a worker: the frame only
// asks, and shows what the latest answer said.

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "app_fixture.h"
#include "core/format.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/kept_copies.h"
#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "headless_ui.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class RelocatedSectionTest : public AppTest {
protected:
    RelocatedSectionTest() {
        platform_.set_env("LOCALAPPDATA", (home_ / "Local").string());
        platform_.set_env("APPDATA", (home_ / "Roaming").string());
        fs::create_directories(home_ / "Local");
        fs::create_directories(home_ / "Roaming");
        ui.jobs.relocated = real_jobs().relocated;
    }

    // A folder of `bytes` moved to the target, with its link in Local.
    fs::path relocate(const std::string& name, std::size_t bytes) {
        const fs::path moved = target_ / "Local" / name;
        write_file(moved / "data.bin", std::string(bytes, 'x'));
        fs::create_directory_symlink(moved, link(name));
        return moved;
    }
    fs::path link(const std::string& name) const { return home_ / "Local" / name; }

    // A worker that was started earlier gets to its listing now.
    void run_held(std::size_t listing) { fake.held.at(listing)(); }

    void frame() { ui_.frame(state, ui); }
    void click(std::string_view id) { ui_.click(id, state, ui); }
    const ProbedItem& at(std::string_view id) { return ui_.at(id); }

    TempDir target_;
    HeadlessUi ui_;
};

TEST_F(RelocatedSectionTest, TheFrameAsksAWorkerAndShowsItsAnswer) {
    relocate("App", 3000);
    int redraws = 0;
    ui.redraw = [&redraws] { ++redraws; };
    fake.hold = true;
    frame();
    ASSERT_EQ(fake.held.size(), 1u) << "the listing went to a worker";
    EXPECT_TRUE(state.relocated.empty()) << "the frame measured nothing itself";
    EXPECT_EQ(at("relocated_measuring").caption, "正在统计已迁移的文件夹...");
    english();
    frame();
    EXPECT_EQ(at("relocated_measuring").caption, "Measuring relocated folders...");
    EXPECT_EQ(fake.held.size(), 1u) << "asked once, not every frame";

    run_held(0);
    EXPECT_EQ(redraws, 1) << "the answer wakes the window";
    frame();
    EXPECT_FALSE(ui_.shown("relocated_measuring"));
    click("relocated");
    EXPECT_EQ(at("relocated_path0").caption, path_text(link("App")));
    EXPECT_EQ(at("relocated_target0").caption, path_text(target_ / "Local" / "App"));
    EXPECT_EQ(at("relocated_size0").caption, format_size(3000));
    EXPECT_FALSE(at("move_back0").disabled);
}

TEST_F(RelocatedSectionTest, NothingRelocatedShowsNothingOnceMeasured) {
    frame();
    frame();
    EXPECT_FALSE(state.relocated_pending);
    EXPECT_FALSE(ui_.shown("relocated_measuring"));
    EXPECT_FALSE(ui_.shown("relocated"));
}

TEST_F(RelocatedSectionTest, AnAnswerToAnEarlierListingDoesNotReplaceANewerOne) {
    fake.hold = true;
    frame();
    state.events_tx.send(MoveFinished{});  // a job changed the folders
    frame();
    ASSERT_EQ(fake.held.size(), 2u);

    relocate("App", 3000);
    run_held(1);  // the newer listing answers first
    relocate("Other", 5000);
    run_held(0);  // the earlier one, slower, sees both
    frame();
    ASSERT_EQ(state.relocated.size(), 1u);
    EXPECT_EQ(state.relocated[0].link, link("App"));
    EXPECT_EQ(state.relocated[0].size, 3000u);
    EXPECT_FALSE(state.relocated_pending);
}

TEST_F(RelocatedSectionTest, MoveBackWaitsForJobsAndForTheListingAfterIt) {
    relocate("App", 3000);
    relocate("Other", 5000);
    frame();  // the fake worker answers at once
    frame();
    click("relocated");
    ASSERT_TRUE(ui_.shown("move_back1"));
    click("move_back0");
    ASSERT_EQ(fake.moves_back.size(), 1u);
    EXPECT_EQ(fake.moves_back[0].link, link("App"));
    EXPECT_EQ(fake.moves_back[0].size, 3000u);
    EXPECT_TRUE(at("move_back0").disabled) << "no move back while one runs";
    EXPECT_TRUE(at("move_back1").disabled);

    // The folder came home; the listing after the job has not answered yet.
    fake.hold = true;
    fs::remove(link("App"));
    fs::create_directory(link("App"));
    state.events_tx.send(MoveFinished{});
    frame();
    ASSERT_TRUE(state.relocated_pending);
    ASSERT_EQ(state.relocated.size(), 2u) << "the previous list stays on screen";
    EXPECT_TRUE(at("move_back0").disabled) << "its row is out of date";
    EXPECT_FALSE(at("move_back1").disabled);
    click("move_back0");
    EXPECT_EQ(fake.moves_back.size(), 1u);

    run_held(0);
    frame();
    ASSERT_EQ(state.relocated.size(), 1u);
    EXPECT_EQ(at("relocated_path0").caption, path_text(link("Other")));
    EXPECT_FALSE(at("move_back0").disabled);
}

// Links broken by hand after the listing: opening the section shows it, and
// a click on a row that no longer holds acts on nothing and says why.
TEST_F(RelocatedSectionTest, HealthIsReadAgainWhenShownAndBeforeMoveBackActs) {
    const fs::path alpha = relocate("Alpha", 3000);
    const fs::path beta = relocate("Beta", 5000);
    for (const auto& [name, target] : {std::pair{"Alpha", alpha}, std::pair{"Beta", beta}})
        ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::done, .source = link(name),
                                 .target = target, .staging = {}, .backup = {}, .stamp = 0, .renamed = false}));
    frame();
    frame();
    click("relocated");
    frame();
    ASSERT_EQ(at("relocated_path0").caption, path_text(link("Alpha"))) << "sorted by root and name";
    ASSERT_EQ(at("relocated_state1").caption, "正常");
    fs::remove(link("Beta"));
    click("relocated");  // closed
    click("relocated");  // and shown again
    frame();
    EXPECT_EQ(at("relocated_state1").caption, fmt::format("旧位置的链接不见了，数据仍在目标文件夹: {}", path_text(beta)));
    EXPECT_TRUE(ui_.shown("repair1"));

    fs::remove(link("Alpha"));
    click("move_back0");
    EXPECT_TRUE(fake.moves_back.empty()) << "nothing to move back through a link that is gone";
    EXPECT_EQ(state.status, fmt::format("旧位置的链接不见了，数据仍在目标文件夹: {}", path_text(alpha)));
    frame();
    EXPECT_TRUE(ui_.shown("repair0")) << "the row says what is wrong now";
}

// Long paths do not push the row's button out of the window: they are cut,
// and shown whole on hover.
TEST_F(RelocatedSectionTest, LongPathsAreCutAndTheButtonStaysInView) {
    const std::string deep(120, 'd');
    const fs::path moved = relocate(deep, 10);
    frame();
    frame();
    click("relocated");
    frame();
    ASSERT_TRUE(ui_.shown("move_back0"));
    EXPECT_LE(at("move_back0").max.x, ImGui::GetIO().DisplaySize.x);
    ImGui::GetIO().MousePos = ImVec2(at("relocated_target0").min.x + 5, at("relocated_target0").centre().y);
    frame();
    frame();
    EXPECT_EQ(at("relocated_target_tooltip0").caption, path_text(moved));
}

// A program replaced the link by a fresh folder: the row says so, offers
// Repair instead of a move back, and Repair (on a worker) sets the fresh
// folder aside, links again and names where the fresh folder went.
TEST_F(RelocatedSectionTest, ALinkReplacedByAFolderIsShownAndRepaired) {
    // A name holding "{}": each text puts it in once, where it belongs.
    const std::string app = "App{}";
    const fs::path moved = relocate(app, 3000);
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::done, .source = link(app),
                             .target = moved, .staging = {}, .backup = {}, .stamp = 0, .renamed = false}));
    fs::remove(link(app));
    write_file(link(app) / "fresh.ini", "new");
    platform_.set_system_now(FileTime{1700000000, 0});
    ui.jobs.repair = real_jobs().repair;
    frame();
    frame();
    click("relocated");
    EXPECT_EQ(at("relocated_state0").caption,
              fmt::format("旧位置的链接被一个新文件夹取代: {}（修复会把它移到一旁并重新链接）", path_text(link(app))));
    EXPECT_FALSE(ui_.shown("move_back0")) << "nothing to move back through a folder that is not our link";
    english();
    frame();
    EXPECT_EQ(at("repair0").caption, "Repair");
    EXPECT_FALSE(at("repair0").disabled);

    click("repair0");
    frame();
    const fs::path aside = home_ / "Local" / (app + ".velmora_new_1700000000");
    EXPECT_EQ(state.status, fmt::format("Repaired: {} links to {} again; the folder that had taken its place was set "
                                        "aside as {}",
                                        path_text(link(app)), path_text(moved), path_text(aside)));
    EXPECT_EQ(fs::read_symlink(link(app)), moved);
    EXPECT_EQ(read_file(aside / "fresh.ini"), "new");
    EXPECT_EQ(read_file(moved / "data.bin"), std::string(3000, 'x'));
    EXPECT_TRUE(at("repair0").disabled) << "the listing after the repair has not answered";
    frame();  // the listing after the repair
    EXPECT_EQ(at("relocated_state0").caption, "Healthy");
    // Move back stands where Repair was: a second click meant for Repair
    // must not start a move back.
    EXPECT_TRUE(at("move_back0").disabled);
    EXPECT_EQ(ui.wish.next, NextFrame::soon) << "the rest ends without input";
    click("move_back0");
    EXPECT_TRUE(fake.moves_back.empty());
    auto* repaired = std::get_if<JustRepaired>(&state.relocated_action);
    ASSERT_NE(repaired, nullptr);
    repaired->rests_until = platform().monotonic_now();
    frame();
    EXPECT_FALSE(at("move_back0").disabled);
}

// What an earlier run left (here an old copy it could not finish freeing)
// is settled on a worker: the window draws, says what it does, and starts
// no other job until it is done.
TEST_F(RelocatedSectionTest, TheRecoveryAtStartRunsOnAWorkerWhileTheWindowDraws) {
    const fs::path old_copy = home_ / "kestrun" / "Velmora" / "backups" / "App.velmora_bak_1";
    for (int i = 0; i < 50; ++i) write_file(old_copy / fmt::format("f{}", i), "x");
    ASSERT_TRUE(remember_kept_copy({link("App"), old_copy}));
    ui.jobs.recover = real_jobs().recover;
    fake.hold = true;
    start_recovery(state, ui);
    ASSERT_EQ(fake.held.size(), 1u) << "the recovery went to a worker";
    frame();
    EXPECT_EQ(at("recovering").caption, "正在完成上次未完成的迁移...");
    EXPECT_TRUE(at("scan").disabled) << "no scan or move while earlier runs are settled";
    EXPECT_TRUE(fs::exists(old_copy)) << "the frame deleted nothing itself";

    run_held(0);
    auto told = state.events_rx.try_recv();
    ASSERT_TRUE(told);
    ASSERT_TRUE(std::holds_alternative<Recovering>(*told)) << "the deletion tells how far it is";
    apply_event(state, std::move(*told));
    EXPECT_EQ(state.recovery_place, old_copy);
    frame();
    frame();
    EXPECT_EQ(state.busy_kind, BusyKind::Idle);
    EXPECT_FALSE(fs::exists(old_copy));
    EXPECT_FALSE(at("scan").disabled);
}

}  // namespace
}  // namespace qv::test
