#pragma once
// The native window: GLFW, an OpenGL 3 context and the Dear ImGui backends.
// Frames are drawn on demand (see frame_pacing.h): the loop sleeps in the
// event queue while nothing happens and wakes on input, on a redraw request
// from any thread, or on the application's own timer.

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "core/events.h"
#include "main/shell/frame_pacing.h"

namespace qv {

class WindowApp {
public:
    virtual ~WindowApp() = default;
    // Lays out one frame (inside NewFrame/Render). `tab_steps`: Tab presses
    // of this frame (negative with Shift).
    virtual FrameWish frame(int tab_steps) = 0;
    // Between frames: true when the font atlas was rebuilt and must be uploaded.
    virtual bool refresh_fonts() = 0;
    // The user asked to close the window: true to close now; false when the
    // application asks first (a later frame's wish closes it).
    virtual bool may_close() = 0;
};

// What the shell gives the application when the window exists.
struct CreationContext {
    RedrawRequest redraw;  // wakes the window; callable from any thread
};

using AppFactory = std::function<std::unique_ptr<WindowApp>(const CreationContext&)>;

// The smallest window at which every control fits.
inline constexpr int min_window_width = 760;
inline constexpr int min_window_height = 540;

// Opens the window with `title`, runs it until the user closes it. An error
// when no window or graphics context can be made.
[[nodiscard]] Status run_window(const std::string& title, const AppFactory& create);

}  // namespace qv
