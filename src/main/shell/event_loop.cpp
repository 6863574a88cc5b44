/*
 * Repeats one cycle: wait as the pacer last decided, feed queued input to ImGui, let the
 * application draw, present, then choose the next wait from the picture's digest.
 */
#include "main/shell/event_loop.h"

#include <imgui.h>

namespace qv {

void run_event_loop(FrameBackend& backend, ShellInput shell, WindowApp& app) {
    FramePacer pacer;
    NextFrame next = NextFrame::at_once;
    bool first = true;
    while (backend.wait_for(next)) {
        const bool had_input = first || shell.input.pending() || shell.close_asked;
        first = false;
        shell.close_asked = false;
        backend.new_frame();
        const bool waiting = shell.input.apply(ImGui::GetIO());
        ImGui::NewFrame();
        const FrameWish wish = app.frame(shell.input.take_tab());
        ImGui::Render();
        backend.present();
        if (wish.close) return;
        next = pacer.after_frame(draw_digest(*ImGui::GetDrawData()), had_input, waiting, wish.next);
        // Done between frames, as the atlas must not change during one; new glyphs need another
        // frame to show.
        if (app.refresh_fonts()) {
            backend.reupload_fonts();
            next = NextFrame::at_once;
        }
    }
}

}  // namespace qv
