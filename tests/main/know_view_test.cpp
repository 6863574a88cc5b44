// What the folder rows and the target panel tell before a move: what moving
// a folder would break, who uses it, how much it grew, and what the target
// drive cannot do.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/format.h"
#include "main/state/apply_event.h"
#include "main/state/know_commands.h"
#include "views_fixture.h"

#include <imgui_internal.h>

namespace qv::test {

namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KnowViewTest : public ViewsTest {
protected:
    KnowViewTest() {
        // The worker's answer: three chromium processes use the folder "plain".
        ui.jobs.users = [this](EventSender events, RedrawRequest, std::uint64_t request, std::vector<fs::path> folders) {
            ++lookups;
            FoldersInUse answer{request, {}};
            for (const auto& f : folders)
                answer.users.emplace_back(f, f.filename() == "plain" ? chromium : ProcessList{});
            (void)events.send(std::move(answer));
        };
    }
    // A scan's answer with the program's own folder, the trash and a plain folder.
    void scanned() {
        fs::create_directories(home_ / "kestrun" / "Velmora" / "cache");
        apply_event(state, ScanDone{{FolderItem{home_ / "kestrun", "kestrun", 300, RootKind::Local},
                                     FolderItem{"/data/Trash", "Trash", 200, RootKind::Local},
                                     FolderItem{"/data/plain", "plain", 100, RootKind::Local}}});
        frame();  // starts the lookup
        frame();  // takes its answer
    }
    ProcessList chromium{{11, "chromium"}, {12, "chromium"}, {13, "chromium"}};
    int lookups = 0;
};

TEST_F(KnowViewTest, RowsShowWhatAMoveWouldBreakAndWhoUsesThemRightAfterTheScan) {
    scanned();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(at("risk0").caption, "[不可迁移]");
    EXPECT_TRUE(at("tick0").disabled) << "the program's own folder cannot be ticked";
    EXPECT_EQ(at("risk1").caption, "[注意]");
    EXPECT_FALSE(ui_.shown("risk2"));
    EXPECT_EQ(at("in_use2").caption, "[被 chromium (3) 使用]");
    EXPECT_FALSE(ui_.shown("in_use1"));

    english();
    frame();
    EXPECT_EQ(at("risk0").caption, "[Cannot move]");
    EXPECT_EQ(at("in_use2").caption, "[in use by chromium (3)]");

    // A move that finds the folder free again clears the mark; one that
    // ended leaves a new lookup for when the window is idle.
    apply_event(state, FolderUsers{"/data/plain", {}});
    frame();
    EXPECT_FALSE(ui_.shown("in_use2"));
    apply_event(state, MoveFinished{});
    frame();
    EXPECT_EQ(lookups, 2);
    frame();
    EXPECT_TRUE(ui_.shown("in_use2"));
}

TEST_F(KnowViewTest, TickingAWarnedFolderAsksOnceWithTheReason) {
    scanned();
    click("tick1");
    frame();
    EXPECT_FALSE(state.selected.contains("/data/Trash")) << "asked first";
    EXPECT_TRUE(contains(at("tick_reason").caption, "这是回收站")) << at("tick_reason").caption;
    click("tick_cancel");
    frame();
    EXPECT_FALSE(state.selected.contains("/data/Trash"));
    EXPECT_FALSE(ui_.shown("tick_reason"));

    click("tick1");
    frame();
    click("tick_anyway");
    frame();
    EXPECT_TRUE(state.selected.contains("/data/Trash"));
    // Asked once: unticked and ticked again, it ticks at once.
    click("tick1");
    click("tick1");
    frame();
    EXPECT_TRUE(state.selected.contains("/data/Trash"));
    EXPECT_FALSE(ui_.shown("tick_reason"));
}

TEST_F(KnowViewTest, SelectAllAsksForEveryWarnedFolderAndTicksEachOneAccepted) {
    scanned();
    // A second warned folder: program files inside.
    FolderItem programs{"/data/tools", "tools", 50, RootKind::Local};
    programs.facts.holds_programs = true;
    state.items.push_back(programs);
    know_listed(state);
    click("select_all");
    frame();
    EXPECT_TRUE(state.selected.contains("/data/plain"));
    EXPECT_TRUE(contains(at("tick_reason").caption, "/data/Trash")) << at("tick_reason").caption;
    click("tick_anyway");
    frame();
    frame();
    ASSERT_TRUE(ui_.shown("tick_reason")) << "the second warned folder asks too";
    EXPECT_TRUE(contains(at("tick_reason").caption, "/data/tools")) << at("tick_reason").caption;
    click("tick_anyway");
    frame();
    frame();
    EXPECT_TRUE(state.selected.contains("/data/Trash"));
    EXPECT_TRUE(state.selected.contains("/data/tools"));
    EXPECT_FALSE(ui_.shown("tick_reason"));
}

TEST_F(KnowViewTest, TheTargetPanelSaysCannotWriteHereAndWillFreeCountsTheBlocksFilesHold) {
    TempDir other = TempDir::on_shm();
    fs::create_directories(home_ / "vm");
    // 64 MiB long, 8 KiB on the disk: a sparse file.
    state.items = {FolderItem{home_ / "vm", "vm", 64ull << 20, RootKind::Local, {.allocated = 8192}}};
    tick({0});
    set_target_root(state, "/proc/qv-target");
    frame();
    EXPECT_EQ(at("target_cannot_write").caption, "无法写入此处");
    EXPECT_FALSE(ui_.shown("target_missing")) << "not \"will be created\"";
    EXPECT_FALSE(ui_.shown("target_space")) << "not \"not enough space\"";
    EXPECT_EQ(at("will_free").caption, "将从系统盘释放 0 B");

    set_target_root(state, other.path());
    frame();
    EXPECT_FALSE(ui_.shown("target_cannot_write"));
    EXPECT_EQ(at("will_free").caption, "将从系统盘释放 " + format_size(8192));
}

// FAT32 cannot take a ticked folder's 5 GiB file: refused naming it, and the
// panel says what FAT keeps not.
TEST_F(KnowViewTest, AFat32TargetNamesTheFileItCannotHold) {
    TempDir other = TempDir::on_shm();
    fs::create_directories(home_ / "vm");
    FolderItem vm{home_ / "vm", "vm", 5ull << 30, RootKind::Local};
    vm.facts = {.allocated = 5ull << 30, .largest_file = home_ / "vm" / "disk.img", .largest_size = 5ull << 30};
    state.items = {vm};
    tick({0});
    platform_.set_volume_info([](const fs::path&) -> Result<VolumeInfo> {
        return VolumeInfo{1ull << 40, 1ull << 41, "FAT32", "E:\\", VolumeKind::removable, false};
    });
    set_target_root(state, other.path());
    english();
    frame();
    EXPECT_TRUE(contains(at("target_drive0").caption, "removable drive")) << at("target_drive0").caption;
    EXPECT_TRUE(contains(at("target_drive1").caption, "FAT32 keeps no links")) << at("target_drive1").caption;
    EXPECT_TRUE(contains(at("target_drive2").caption, path_text(home_ / "vm" / "disk.img")))
        << at("target_drive2").caption;
    EXPECT_FALSE(state.target.usable());
    EXPECT_EQ(at("will_free").caption, "Will free 0 B on the system drive");
    // The move does not start, and says why.
    start_move(state, ui);
    EXPECT_TRUE(fake.moves.empty());
    EXPECT_TRUE(contains(state.status, "disk.img")) << state.status;
}

TEST_F(KnowViewTest, GrowthSinceTheScanBeforeIsShownAndSortable) {
    platform_.set_system_now({1'700'000'000 + 3 * 86400 + 100, 0});
    FolderItem grew = folder("grew", (1288490189ull) + 1000);
    grew.earlier = EarlierSize{1000, 1'700'000'000};
    FolderItem shrank = folder("shrank", 5000);
    shrank.earlier = EarlierSize{7000, 1'700'000'000 + 3 * 86400 + 100 - 7200};
    FolderItem fresh = folder("fresh", 3000);
    apply_event(state, ScanDone{{shrank, fresh, grew}});
    frame();
    // By size: grew, shrank, fresh.
    EXPECT_EQ(at("growth0").caption, "+1.20 GB 自 3 天前");
    EXPECT_EQ(at("growth1").caption, "-" + format_size(2000) + " 自 2 小时前");
    EXPECT_FALSE(ui_.shown("growth2")) << "no scan before";
    english();
    frame();
    EXPECT_EQ(at("growth0").caption, "+1.20 GB since 3 days ago");

    click("header6");
    frame();
    ASSERT_EQ(state.sort_key, SortKey::growth);
    std::vector<std::string> order;
    for (const auto& item : state.items) order.push_back(item.name);
    EXPECT_EQ(order, (std::vector<std::string>{"grew", "shrank", "fresh"}));
    click("header6");
    frame();
    order.clear();
    for (const auto& item : state.items) order.push_back(item.name);
    EXPECT_EQ(order, (std::vector<std::string>{"fresh", "shrank", "grew"}));
}

// Started in Chinese, the growth column is as wide as its Chinese texts;
// in English it must hold the longer English ones whole.
TEST_F(KnowViewTest, TheGrowthTextIsNotCutInEnglish) {
    platform_.set_system_now({1'700'000'000 + 59 * 60, 0});
    FolderItem grew = folder("grew", 1000 + 1000);
    grew.earlier = EarlierSize{1000, 1'700'000'000};
    apply_event(state, ScanDone{{grew}});
    frame();
    english();
    frame();
    frame();
    ASSERT_EQ(at("growth0").caption, "+" + format_size(1000) + " since 59 minutes ago");
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiTable* table = nullptr;
    for (int i = 0; i < g.Tables.GetMapSize(); ++i)
        if (const ImGuiTable* t = g.Tables.TryGetMapData(i); t && t->ColumnsCount == 7 && t->LastFrameActive == g.FrameCount)
            table = t;  // the folder table drawn last
    ASSERT_NE(table, nullptr);
    EXPECT_LE(at("growth0").max.x, table->Columns[6].ClipRect.Max.x);
}

}  // namespace
}  // namespace qv::test
