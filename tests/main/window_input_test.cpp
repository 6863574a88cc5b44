// The input queue and the frame pacing both window backends share: a tap
// (press and release between two frames) is seen as a click, and frames
// follow input until the picture settles.

#include <gtest/gtest.h>
#include <imgui.h>

#include "main/shell/frame_pacing.h"
#include "main/shell/input_queue.h"

namespace qv::test {
namespace {

class InputQueueTest : public ::testing::Test {
protected:
    InputQueueTest() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Tab] = tab_key;
    }
    ~InputQueueTest() override { ImGui::DestroyContext(context_); }

    static constexpr int tab_key = 258;
    static constexpr int enter_key = 257;
    ImGuiContext* context_;
    InputQueue queue;
    ImGuiIO& io = ImGui::GetIO();
};

TEST_F(InputQueueTest, ATapSpansTwoFramesAndStaysWhereItPressed) {
    queue.pointer(10, 20);
    queue.button(0, true);
    queue.button(0, false);
    queue.pointer(300, 300);

    EXPECT_TRUE(queue.apply(io)) << "the press waits for a frame that saw the pointer there";
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 10);

    EXPECT_TRUE(queue.apply(io)) << "the release waits for the next frame";
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 10);

    EXPECT_TRUE(queue.apply(io)) << "the move after the click waits too";
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_EQ(io.MousePos.x, 10) << "released where it was pressed";

    EXPECT_FALSE(queue.apply(io));
    EXPECT_EQ(io.MousePos.x, 300);
}

TEST_F(InputQueueTest, TheStateIsRestatedOverWhatTheBackendPolled) {
    queue.pointer(5, 6);
    queue.button(1, true);
    queue.apply(io);
    queue.apply(io);
    io.MouseDown[1] = false;  // a backend polling the released hardware
    io.MousePos = ImVec2(-1, -1);
    queue.apply(io);
    EXPECT_TRUE(io.MouseDown[1]);
    EXPECT_EQ(io.MousePos.y, 6);
}

TEST_F(InputQueueTest, KeysTakeOneChangeAFrameAndTabIsTakenOut) {
    queue.key(enter_key, true, {});
    queue.key(enter_key, false, {});
    queue.character('x');
    queue.key(tab_key, true, {});
    queue.key(tab_key, false, {});
    queue.key(tab_key, true, Modifiers{false, true, false, false});

    EXPECT_TRUE(queue.apply(io));
    EXPECT_TRUE(io.KeysDown[enter_key]);
    EXPECT_EQ(queue.take_tab(), 0) << "Tab waits behind the held Enter";

    EXPECT_TRUE(queue.apply(io)) << "Tab's release waits for the next frame";
    EXPECT_FALSE(io.KeysDown[enter_key]);
    EXPECT_EQ(io.InputQueueCharacters.Size, 1);
    EXPECT_EQ(queue.take_tab(), 1);
    EXPECT_FALSE(io.KeysDown[tab_key]) << "the toolkit never sees Tab";

    EXPECT_FALSE(queue.apply(io));
    EXPECT_EQ(queue.take_tab(), -1) << "Shift+Tab";
}

TEST_F(InputQueueTest, ShiftTabGoesBack) {
    queue.key(tab_key, true, Modifiers{false, true, false, false});
    queue.apply(io);
    EXPECT_EQ(queue.take_tab(), -1);
    EXPECT_TRUE(io.KeyShift);
}

TEST(FramePacerTest, InputIsFollowedUntilThePictureSettles) {
    struct Step {
        std::uint64_t digest;
        bool input;
        bool waiting;
        NextFrame wish;
        NextFrame expected;
    };
    const NextFrame idle = NextFrame::on_input;
    const NextFrame soon = NextFrame::soon;
    const NextFrame now = NextFrame::at_once;
    const Step steps[] = {
        {1, true, true, idle, now},    // more input waits
        {2, true, false, idle, now},   // input drawn: draw again
        {3, false, false, idle, now},  // still changing (a popup appears)
        {3, false, false, idle, now},  // one unchanged frame is not enough
        {3, false, false, idle, now},  // nor two: a popup may still be measuring itself
        {3, false, false, idle, idle}, // three: settled, sleep
        {4, false, false, soon, soon}, // a job's figures change: no chase
        {5, false, false, soon, soon},
        {5, false, false, idle, idle},
    };
    FramePacer pacer;
    int n = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(pacer.after_frame(s.digest, s.input, s.waiting, s.wish), s.expected) << "step " << n;
        ++n;
    }
}

TEST(FramePacerTest, AnAnimationCannotKeepTheWindowBusy) {
    FramePacer pacer;
    EXPECT_EQ(pacer.after_frame(1, true, false, NextFrame::on_input), NextFrame::at_once);
    NextFrame last = NextFrame::at_once;
    for (std::uint64_t d = 2; d < 40; ++d) last = pacer.after_frame(d, false, false, NextFrame::on_input);
    EXPECT_EQ(last, NextFrame::on_input);
}

// A click on a settled picture whose press and release change nothing drawn
// yet (a combo looks the same held as hovered; its list opens hidden while
// it measures itself): the frames go on until the list shows.
TEST(FramePacerTest, InputThatChangesNothingYetIsStillFollowed) {
    FramePacer pacer;
    for (int i = 0; i < 5; ++i) (void)pacer.after_frame(1, false, false, NextFrame::on_input);
    EXPECT_EQ(pacer.after_frame(1, true, true, NextFrame::on_input), NextFrame::at_once) << "press; release waits";
    EXPECT_EQ(pacer.after_frame(1, true, false, NextFrame::on_input), NextFrame::at_once) << "release; list hidden";
    EXPECT_EQ(pacer.after_frame(2, false, false, NextFrame::on_input), NextFrame::at_once) << "the list shows";
}

}  // namespace
}  // namespace qv::test
