#include "main/shell/input_queue.h"

#include <imgui.h>

namespace qv {

void InputQueue::pointer(float x, float y) { events_.push_back({Kind::pointer, x, y}); }

void InputQueue::pointer_left() { pointer(-3.4e38f, -3.4e38f); }

void InputQueue::button(int button, bool down) {
    if (button < 0 || button >= 5) return;
    events_.push_back({Kind::button, 0, 0, button, down});
}

void InputQueue::key(int code, bool down, Modifiers mods) {
    if (code < 0 || code >= 512) return;
    events_.push_back({Kind::key, 0, 0, code, down, mods});
}

void InputQueue::character(unsigned int c) { events_.push_back({Kind::character, 0, 0, static_cast<int>(c)}); }

void InputQueue::wheel(float dx, float dy) { events_.push_back({Kind::wheel, dx, dy}); }

bool InputQueue::fits(const Event& e, const FrameChanges& changed) const {
    switch (e.kind) {
        case Kind::pointer:
            return !changed.any_button;
        case Kind::button:
            // Widgets take a press only where the pointer already was in the frame before.
            return !changed.buttons[e.code] && !changed.pointer;
        case Kind::key:
            return !changed.keys[e.code];
        case Kind::character:
        case Kind::wheel:
            return true;
    }
    return true;
}

// Enter presses the focused button or box as Space does (the toolkit takes
// Enter only in text fields); in a text field it stays Enter, and its
// release goes where its press went.
int InputQueue::as_pressed(const Event& e, const ImGuiIO& io) {
    const bool enter = e.code == io.KeyMap[ImGuiKey_Enter] || e.code == io.KeyMap[ImGuiKey_KeyPadEnter];
    if (!enter || io.KeyMap[ImGuiKey_Space] < 0) return e.code;
    if (e.down) enter_as_space_ = !io.WantTextInput;
    return enter_as_space_ ? io.KeyMap[ImGuiKey_Space] : e.code;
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
                if (e.down) tab_ += e.mods.shift ? -1 : 1;
                break;
            }
            io.KeysDown[as_pressed(e, io)] = e.down;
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
    FrameChanges changed;
    while (!events_.empty()) {
        const Event& e = events_.front();
        if (!fits(e, changed)) break;
        if (e.kind == Kind::pointer && (e.x != x_ || e.y != y_)) changed.pointer = true;
        if (e.kind == Kind::button && buttons_[e.code] != e.down) {
            changed.buttons[e.code] = true;
            changed.any_button = true;
        }
        if (e.kind == Kind::key && io.KeysDown[e.code] != e.down) changed.keys[e.code] = true;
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
