// Pause as the window shows it, against the step the move is in.

#include <string>

#include "main/state/apply_event.h"
#include "main/state/commands.h"
#include "views_fixture.h"

namespace qv::test {
namespace {

class PauseTest : public ViewsTest {
protected:
    void SetUp() override {
        state.items = {folder("a", 1000)};
        tick({0});
        start_move(state, ui);
        apply_event(state, MoveStarted{1000});
        frame();
    }
};

// Each step after the copy has a name; the copy's own figures show "–"
// until there is an estimate.
TEST_F(PauseTest, EveryStepIsNamedAndUnknownFiguresShowADash) {
    EXPECT_EQ(at("speed").caption, "速度: –");
    EXPECT_EQ(at("eta").caption, "剩余: –");
    struct Case {
        MoveStep step;
        std::string zh;
        std::string en;
    };
    const Case cases[] = {
        {MoveStep::last_pass, "正在核对副本...", "Verifying the copy..."},
        {MoveStep::linking, "正在放置链接...", "Placing the link..."},
        {MoveStep::freeing, "正在释放空间...", "Freeing space..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zh);
        apply_event(state, MovePhase{c.step});
        set_language(Language::Chinese);
        state.language = Language::Chinese;
        frame();
        EXPECT_EQ(at("step").caption, c.zh);
        EXPECT_FALSE(ui_.shown("eta")) << "no time left of a finished copy";
        english();
        frame();
        EXPECT_EQ(at("step").caption, c.en);
    }
}

// The freeing of the old copy has a progress of its own: entries deleted of
// the total, beside the step's name. A new step starts it anew.
TEST_F(PauseTest, TheFreeingShowsItsOwnProgress) {
    apply_event(state, MovePhase{MoveStep::freeing});
    frame();
    EXPECT_FALSE(ui_.shown("step_progress")) << "nothing told yet";
    apply_event(state, StepProgress{600, 1200});
    frame();
    EXPECT_EQ(at("step_progress").caption, "已删除旧副本的 600/1200 项");
    english();
    frame();
    EXPECT_EQ(at("step_progress").caption, "600 of 1200 entries of the old copy deleted");
    apply_event(state, MovePhase{MoveStep::last_pass});
    frame();
    EXPECT_FALSE(ui_.shown("step_progress"));
}

// From the last pass until the link stands the old place is empty and the
// move does not wait there: the button says so instead of pretending.
// Where the move does wait (the copy, freeing the old copy), Pause holds and
// the window rests.
TEST_F(PauseTest, PauseIsOnlyShownWhereTheMoveStops) {
    struct Case {
        MoveStep step;
        bool pausable;
    };
    const Case cases[] = {
        {MoveStep::copying, true},
        {MoveStep::last_pass, false},
        {MoveStep::linking, false},
        {MoveStep::freeing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        apply_event(state, MovePhase{c.step});
        frame();
        EXPECT_EQ(at("move").caption, "暂停");
        EXPECT_EQ(at("move").disabled, !c.pausable);
        EXPECT_EQ(ui_.shown("cannot_pause"), !c.pausable);
        click("move");
        EXPECT_EQ(state.paused, c.pausable);
        if (!c.pausable) continue;
        EXPECT_EQ(at("paused").caption, "已暂停");
        EXPECT_EQ(ui.wish.next, NextFrame::on_input) << "a paused window rests";
        click("move");
        EXPECT_FALSE(state.pause_flag.is_set());
    }
}

// Paused as the copy ended: the move runs on until the link stands, and the
// window says that rather than "Paused"; Resume withdraws the pause.
TEST_F(PauseTest, APauseThatCannotHoldYetSaysWhenItWill) {
    click("move");
    ASSERT_TRUE(state.pause_flag.is_set());
    apply_event(state, MovePhase{MoveStep::last_pass});
    frame();
    EXPECT_EQ(at("paused").caption, "将在链接放置后暂停...");
    EXPECT_EQ(at("move").caption, "继续");
    EXPECT_FALSE(at("move").disabled);
    EXPECT_EQ(ui.wish.next, NextFrame::soon) << "the move still runs";
    apply_event(state, MovePhase{MoveStep::freeing});
    frame();
    EXPECT_EQ(at("paused").caption, "已暂停");
    EXPECT_EQ(ui.wish.next, NextFrame::on_input);
}

}  // namespace
}  // namespace qv::test
