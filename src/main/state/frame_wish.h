#pragma once
// What the application asks of the window shell after a frame.

#include <cstdint>

namespace qv {

enum class NextFrame : std::uint8_t {
    on_input,  // sleep until input or a redraw request
    soon,      // within a tenth of a second: a job's figures move
    at_once,
};

// What the application wants after a frame.
struct FrameWish {
    NextFrame next = NextFrame::on_input;
    bool close = false;  // the window may end now
};

}  // namespace qv
