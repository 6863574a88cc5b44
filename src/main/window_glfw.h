#pragma once
// The native window: GLFW, an OpenGL 3 context and the Dear ImGui backends.
// Frames are drawn on demand: the loop sleeps in the event queue while
// nothing happens, wakes on input or on a redraw request from any thread,
// and keeps drawing while the application asks for continuous frames.

#include <functional>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/events.h"

namespace qv {

class WindowApp {
public:
    virtual ~WindowApp() = default;
    // Lays out one frame (inside NewFrame/Render); true when the next frame
    // must follow at once.
    virtual bool frame() = 0;
    // Between frames: true when the font atlas was rebuilt and must be uploaded.
    virtual bool refresh_fonts() = 0;
};

// What the shell gives the application when the window exists.
struct CreationContext {
    RedrawRequest redraw;  // wakes the window; callable from any thread
};

using AppFactory = std::function<std::unique_ptr<WindowApp>(const CreationContext&)>;

// Opens the window with `title`, runs it until the user closes it. An error
// when no window or graphics context can be made.
[[nodiscard]] Status run_window(const std::string& title, const AppFactory& create);

}  // namespace qv
