#pragma once
// Input as the window system reported it, handed to the toolkit one frame
// at a time. This toolkit version reads only the state at the start of a
// frame, so a press and release between two frames would cancel out: a
// second change of a button or key waits for the next frame, a press waits
// for a frame that saw the pointer where it presses, and pointer movement
// after a button change waits too (a release lands where the press did).
// Both window backends feed their events here.

#include <cstdint>
#include <deque>

struct ImGuiIO;

namespace qv {

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;
};

class InputQueue {
public:
    void pointer(float x, float y);
    void pointer_left();
    void button(int button, bool down);
    // `code` is the backend's key index (what io.KeyMap holds).
    void key(int code, bool down, Modifiers mods);
    void character(unsigned int c);
    void wheel(float dx, float dy);

    // Applies to `io` what fits into this frame and restates the pointer and
    // buttons over what the backend polled. True when events wait for the
    // next frame.
    bool apply(ImGuiIO& io);
    bool pending() const { return !events_.empty(); }
    // Tab presses taken from the toolkit this frame: +1 forward, -1 back.
    int take_tab() { const int t = tab_; tab_ = 0; return t; }

private:
    enum class Kind : std::uint8_t { pointer, button, key, character, wheel };
    struct Event {
        Kind kind;
        float x = 0, y = 0;
        int code = 0;
        bool down = false;
        Modifiers mods{};
    };
    // What already changed in the frame being filled.
    struct FrameChanges {
        bool pointer = false;
        bool any_button = false;
        bool buttons[5] = {};
        bool keys[512] = {};
    };
    bool fits(const Event& e, const FrameChanges& changed) const;
    void apply_one(const Event& e, ImGuiIO& io);
    int as_pressed(const Event& e, const ImGuiIO& io);

    std::deque<Event> events_;
    float x_ = -3.4e38f, y_ = -3.4e38f;
    bool buttons_[5] = {};
    Modifiers mods_;
    int tab_ = 0;
    bool enter_as_space_ = false;
};

}  // namespace qv
