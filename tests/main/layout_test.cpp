// Where the controls are while the window changes under the user's hands.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "main/state/folder_pick.h"
#include "main/shell/fonts.h"
#include "views_fixture.h"

#include <imgui_internal.h>

namespace qv::test {
namespace {

class LayoutTest : public ViewsTest {
protected:
    // The top edges of widgets below the lines that come and go.
    std::vector<float> tops() {
        std::vector<float> out;
        for (const char* id : {"select_none", "select_all", "tick0", "tick1", "header1"}) out.push_back(at(id).min.y);
        return out;
    }
    // A window of `size` listing `folders`, with `relocated` relocated
    // folders in their opened section.
    void open_relocated(ImVec2 size, int folders, int relocated) {
        ImGui::GetIO().DisplaySize = size;
        // Text as tall as the window's own font (the test's font is 13 px).
        ImGui::GetIO().FontGlobalScale = FontBook::body_size / 13.0f;
        fill_list(folders);
        for (int i = 0; i < relocated; ++i)
            state.relocated.push_back(RelocatedFolder{"/home/u/.local/share/r" + std::to_string(i),
                                                      "/mnt/t/Local/r" + std::to_string(i), 1000});
        state.relocated_stale = false;
        frame();
        click("relocated");
        frame();
    }
    // Presses the move button, lets `meanwhile` happen, then releases there.
    void press_move_and_release(const std::function<void()>& meanwhile) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at("move").centre();
        frame();
        io.MouseDown[0] = true;
        frame();
        meanwhile();
        io.MouseDown[0] = false;
        frame();
        frame();
    }
};

// A warning that appears, the progress panel of a move, its end: nothing
// below them moves, so the next click lands where the user aims.
TEST_F(LayoutTest, LinesThatComeAndGoKeepTheirSpace) {
    // Larger than any disk: ticking it brings the warning about space.
    state.items = {folder("huge", std::uint64_t{1} << 60), folder("small", 10)};
    frame();
    const std::vector<float> before = tops();

    click("tick0");
    ASSERT_TRUE(ui_.shown("target_space"));
    EXPECT_EQ(tops(), before) << "a warning about the target";
    click("select_all");
    frame();
    EXPECT_EQ(tops(), before) << "after Select all";

    click("tick0");  // the small folder alone fits
    start_move(state, ui);
    ASSERT_TRUE(state.busy());
    frame();
    EXPECT_EQ(tops(), before) << "the progress panel of a move";
    apply_event(state, MoveFinished{});
    frame();
    EXPECT_EQ(tops(), before) << "the status line after it";

    // The first relocated folder brings its section, measured first.
    state.relocated_pending = true;
    frame();
    EXPECT_TRUE(ui_.shown("relocated_measuring"));
    EXPECT_EQ(tops(), before) << "while the relocated folders are measured";
    state.relocated = {RelocatedFolder{"/data/small", "/mnt/t/Local/small", 10}};
    state.relocated_pending = false;
    frame();
    ASSERT_TRUE(ui_.shown("relocated"));
    EXPECT_EQ(tops(), before) << "the relocated section's header";
}

// A move that ends between press and release, or just before a late click,
// turns Pause into nothing: never into a new move.
TEST_F(LayoutTest, APauseClickNeverStartsAMove) {
    state.items = {folder("a", 10), folder("b", 10)};
    tick({0, 1});
    start_move(state, ui);
    ASSERT_EQ(fake.moves.size(), 1u);
    apply_event(state, MoveError{"b 失败: x", state.move_work[1].index});
    frame();
    ASSERT_EQ(at("move").caption, "暂停");

    press_move_and_release([&] { apply_event(state, MoveFinished{}); });
    EXPECT_EQ(fake.moves.size(), 1u) << "ended between press and release";
    EXPECT_FALSE(state.busy());

    EXPECT_TRUE(at("move").disabled) << "resting just after the end";
    click("move");
    EXPECT_EQ(fake.moves.size(), 1u) << "a late click";
    EXPECT_EQ(ui.wish.next, NextFrame::soon) << "the rest ends without input";

    state.move_button_rests_until = platform().monotonic_now();
    frame();
    EXPECT_FALSE(at("move").disabled);
    click("move");
    EXPECT_EQ(fake.moves.size(), 2u) << "the failed folder, once the button woke";
}

// The smallest window with relocated folders open: the folder list keeps
// rows the user can reach.
TEST_F(LayoutTest, TheSmallestWindowKeepsTheFolderListUsable) {
    open_relocated(ImVec2(760, 540), 6, 6);
    ASSERT_TRUE(ui_.shown("move_back0"));
    // The sections share the height: the window itself does not scroll (a
    // list scrolling inside a scrolling window takes the wheel from it), and
    // each list shows rows of its own, scrolling inside itself.
    ImGuiWindow* central = ImGui::FindWindowByName("##central");
    ASSERT_NE(central, nullptr);
    EXPECT_EQ(central->ScrollMax.y, 0.0f);
    EXPECT_LE(at("move_back0").max.y, 540.0f);
    for (const char* id : {"tick0", "tick2"}) {  // the Local group, in its order
        SCOPED_TRACE(id);
        EXPECT_TRUE(ui_.shown(id));
        EXPECT_LE(at(id).max.y, 540.0f - ImGui::GetStyle().WindowPadding.y);
    }
    // The rows below are reached by the list's own wheel.
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("##folders") != std::string::npos) list = w;
    ASSERT_NE(list, nullptr);
    ImGui::SetScrollY(list, list->ScrollMax.y);
    frame();
    frame();
    EXPECT_LE(at("tick5").max.y, 540.0f - ImGui::GetStyle().WindowPadding.y);
}

// At the window's first size the relocated section shows more than three
// of its rows before it scrolls.
TEST_F(LayoutTest, TheRelocatedSectionShowsSeveralRowsAtTheFirstSize) {
    open_relocated(ImVec2(1100, 720), 12, 8);
    ImGuiWindow* table = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("##relocated") != std::string::npos) table = w;
    ASSERT_NE(table, nullptr);
    EXPECT_LE(at("move_back3").max.y, table->InnerRect.Max.y) << "four rows in view";
    EXPECT_LE(at("tick2").max.y, 720.0f - ImGui::GetStyle().WindowPadding.y) << "the folder list keeps rows too";
}

// The status column holds one short line per folder; the whole text is on
// hover. Every header sorts.
TEST_F(LayoutTest, StatusColumnFitsAndEveryHeaderSorts) {
    state.items = {folder("b", 1), folder("C", 3, RootKind::Roaming), folder("a", 2)};
    state.rows["/data/b"] = RowState{RowStatus::moved, "/mnt/a/very/long/destination/of/the/moved/folder/Local/b", ""};
    const std::string cause =
        "C 失败: 无法创建目标根目录：/mnt/a/long/target/root/that/goes/on/and/on/Local\n系统错误：Read-only file system";
    state.rows["/data/C"] = RowState{RowStatus::failed, "", cause};
    frame();
    frame();
    const float row = ImGui::GetFrameHeight();
    const ProbedItem failed = at("failed0");
    EXPECT_LE(failed.max.y - failed.min.y, row) << "one line, not six";
    const ProbedItem moved = at("moved2");
    EXPECT_LE(moved.max.x, at("header5").max.x + 1) << "within its column";
    EXPECT_EQ(failed.caption, cause);

    auto names = [&] {
        std::string out;
        for (const auto& item : state.items) out += item.name;
        return out;
    };
    click("header3");
    EXPECT_EQ(state.sort_key, SortKey::root);
    click("header3");
    EXPECT_LT(at("total_roaming").min.y, at("total_local").min.y) << "the groups follow the root's direction";
    click("header4");
    EXPECT_EQ(names(), "abC") << "paths without case";
    click("header5");
    EXPECT_EQ(names(), "Cba") << "the failure first, then the moved folder";
}

// What the status says of the target or the folder chooser goes once the
// target or the ticks change.
TEST_F(LayoutTest, StatusLinesThatNoLongerHoldGo) {
    state.items = {folder("huge", std::uint64_t{1} << 60)};
    tick({0});
    frame();
    click("move");
    ASSERT_TRUE(fake.moves.empty());
    ASSERT_EQ(state.status.rfind("目标空间不足", 0), 0u) << state.status;
    click("tick0");
    frame();
    EXPECT_EQ(at("status").caption, "准备就绪") << "no folder ticked, no lack of space";

    apply_folder_pick(state, FolderPick{PickOutcome::no_chooser, {}, {}});
    frame();
    ASSERT_NE(state.status, "准备就绪");
    state.target_input = "/srv/big";
    type_target(state);
    frame();
    EXPECT_EQ(at("status").caption, "准备就绪") << "the target was typed";
}

}  // namespace
}  // namespace qv::test
