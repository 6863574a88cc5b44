#include "main/shell/glfw/window_icon.h"

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <cstddef>
#include <memory>

namespace qv {

// The 64 px icon as PNG bytes, made from data/quorvane.svg at build time.
extern const unsigned char window_icon_png[];
extern const std::size_t window_icon_png_size;

void set_window_icon(GLFWwindow* window) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(window_icon_png, static_cast<int>(window_icon_png_size), &width, &height,
                              &channels, 4),
        &stbi_image_free);
    if (!pixels) return;
    const GLFWimage image{width, height, pixels.get()};
    glfwSetWindowIcon(window, 1, &image);
}

}  // namespace qv
