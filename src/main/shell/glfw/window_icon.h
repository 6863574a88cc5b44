#pragma once
// The picture the desktop shows for the window (task bar, switcher).

struct GLFWwindow;

namespace qv {

// Sets the program's own icon; a picture that cannot be decoded leaves the
// desktop's default, as an icon is no reason to stop.
void set_window_icon(GLFWwindow* window);

}  // namespace qv
