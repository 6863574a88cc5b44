#pragma once
// When the window draws its next frame. Shared by the window backends: a
// frame is drawn for input, for a redraw request, while a job shows
// progress, and again after input until the picture stops changing (the
// toolkit opens popups and redraws captions drawn before a change one frame
// late).

#include <cstdint>

#include "main/state/frame_wish.h"

struct ImDrawData;

namespace qv {

// A digest of what a frame drew: equal digests, equal pictures.
std::uint64_t draw_digest(const ImDrawData& drawn);

class FramePacer {
public:
    // After each frame: `had_input` when input reached this frame,
    // `input_waiting` when more waits for the next one.
    NextFrame after_frame(std::uint64_t digest, bool had_input, bool input_waiting, NextFrame wish);

private:
    static constexpr int settle_budget = 12;
    static constexpr int settle_frames = 3;
    std::uint64_t last_ = 0;
    int settle_left_ = 0;
    int stable_frames_ = 0;
};

}  // namespace qv
