#pragma once
// The window's frame loop, shared by the GLFW and the Win32 shells: each
// shell says how to wait, start a frame, show it and upload the fonts again.

#include "main/shell/frame_pacing.h"
#include "main/shell/input_queue.h"
#include "main/shell/window.h"

namespace qv {

class FrameBackend {
public:
    virtual ~FrameBackend() = default;
    // Sleeps as the pacer said and handles what is queued; false once the window has closed.
    virtual bool wait_for(NextFrame next) = 0;
    // The renderer's and the platform's part of a new frame.
    virtual void new_frame() = 0;
    // Draws the rendered frame and shows it.
    virtual void present() = 0;
    // The font atlas changed: its texture is made anew.
    virtual void reupload_fonts() = 0;
};

// What the shell's input handlers fill between frames.
struct ShellInput {
    InputQueue& input;
    bool& close_asked;
};

// Frames until the window closes or the application's wish ends it.
void run_event_loop(FrameBackend& backend, ShellInput shell, WindowApp& app);

}  // namespace qv
