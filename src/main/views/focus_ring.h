#pragma once
// Tab and Shift+Tab through every enabled control in drawing order. The
// toolkit's own Tab reaches only text fields and sliders.

namespace qv {

// Before the views draw.
void begin_focus_ring();
// After an interactive widget: joins the ring unless it is disabled.
void note_focusable();
// After the views: moves the keyboard focus `steps` controls on (negative: back).
void move_focus(int steps);

}  // namespace qv
