#include "main/input_queue.h"

#include <imgui.h>

namespace qv {

void InputQueue::pointer(float x, float y) { events_.push_back({Kind::pointer, x, y}); }

// The toolkit reads a position this far negative as no mouse present.
void InputQueue::pointer_left() { pointer(-3.4e38f, -3.4e38f); }

void InputQueue::button(int button, bool down) {
    // Later code indexes five-element button arrays with this number unchecked, so the range must
    // be enforced here.
    if (button < 0 || button >= 5) return;
    events_.push_back({Kind::button, 0, 0, button, down});
}

void InputQueue::key(int code, bool down, Modifiers mods) {
    if (code < 0 || code >= 512) return;
    events_.push_back({Kind::key, 0, 0, code, down, mods});
}

void InputQueue::character(unsigned int c) { events_.push_back({Kind::character, 0, 0, static_cast<int>(c)}); }

void InputQueue::wheel(float dx, float dy) { events_.push_back({Kind::wheel, dx, dy}); }

bool InputQueue::fits(const Event& e, const bool (&changed_buttons)[5], bool any_button_changed,
                      const bool (&changed_keys)[512]) const {
    switch (e.kind) {
        case Kind::pointer:
            return !any_button_changed;
        case Kind::button:
            return !changed_buttons[e.code];
        case Kind::key:
            return !changed_keys[e.code];
        case Kind::character:
        case Kind::wheel:
            return true;
    }
    return true;
}

void InputQueue::apply_one(const Event& e, ImGuiIO& io) {
    switch (e.kind) {
        case Kind::pointer:
            x_ = e.x;
            y_ = e.y;
            break;
        case Kind::button:
            buttons_[e.code] = e.down;
            break;
        case Kind::key:
            mods_ = e.mods;
            // Tab moves through every control (the toolkit's own Tab reaches
            // only text fields and sliders): the views take it.
            if (e.code == io.KeyMap[ImGuiKey_Tab]) {
                // Steps add up until take_tab clears them. A Tab release changes nothing, and
                // KeysDown is not written for Tab here.
                if (e.down) tab_ += e.mods.shift ? -1 : 1;
                break;
            }
            io.KeysDown[e.code] = e.down;
            break;
        case Kind::character:
            io.AddInputCharacter(static_cast<unsigned int>(e.code));
            break;
        case Kind::wheel:
            io.MouseWheelH += e.x;
            io.MouseWheel += e.y;
            break;
    }
}

bool InputQueue::apply(ImGuiIO& io) {
    bool changed_buttons[5] = {};
    bool changed_keys[512] = {};
    bool any_button_changed = false;
    while (!events_.empty()) {
        const Event& e = events_.front();
        if (!fits(e, changed_buttons, any_button_changed, changed_keys)) break;
        if (e.kind == Kind::button && buttons_[e.code] != e.down) {
            changed_buttons[e.code] = true;
            any_button_changed = true;
        }
        if (e.kind == Kind::key && io.KeysDown[e.code] != e.down) changed_keys[e.code] = true;
        apply_one(e, io);
        events_.pop_front();
    }
    io.MousePos = ImVec2(x_, y_);
    for (int b = 0; b < 5; ++b) io.MouseDown[b] = buttons_[b];
    io.KeyCtrl = mods_.ctrl;
    io.KeyShift = mods_.shift;
    io.KeyAlt = mods_.alt;
    io.KeySuper = mods_.super;
    return !events_.empty();
}

}  // namespace qv
