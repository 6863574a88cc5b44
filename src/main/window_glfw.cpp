#include "main/window_glfw.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <mutex>
#include <string>

#include "main/window_icon.h"

namespace qv {

namespace {

// GLFW reports errors on the thread that called it; the window's own
// calls all run on this thread.
thread_local std::string g_last_glfw_error;
// Workers may ask for a redraw while the window goes away: the flag and the
// request share a lock, so no request reaches a terminated GLFW.
std::mutex g_redraw_mutex;
bool g_window_alive = false;

void set_window_alive(bool alive) {
    std::lock_guard lock(g_redraw_mutex);
    g_window_alive = alive;
}

void request_redraw() {
    std::lock_guard lock(g_redraw_mutex);
    if (g_window_alive) glfwPostEmptyEvent();
}

void remember_error(int code, const char* description) {
    g_last_glfw_error = std::string(description ? description : "unknown") + " (GLFW error " +
                        std::to_string(code) + ")";
}

struct GlfwSession {
    ~GlfwSession() { glfwTerminate(); }
};

struct WindowHandle {
    GLFWwindow* window;
    ~WindowHandle() { glfwDestroyWindow(window); }
};

struct ImGuiSession {
    explicit ImGuiSession(GLFWwindow* window) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing of the window is saved
        // Links and buttons can be reached and activated from the keyboard.
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        ImGui_ImplGlfw_InitForOpenGL(window, true);
        ImGui_ImplOpenGL3_Init("#version 130");
    }
    ~ImGuiSession() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
};

void render_frame(GLFWwindow* window, bool& again, WindowApp& app) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    again = app.frame();
    ImGui::Render();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(clear.x, clear.y, clear.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

void event_loop(GLFWwindow* window, WindowApp& app) {
    // After any wake-up a couple of frames let hover and press states settle.
    constexpr int settle_frames = 2;
    int frames_left = settle_frames;
    bool again = false;
    while (!glfwWindowShouldClose(window)) {
        if (frames_left > 0) {
            glfwPollEvents();
        } else if (again) {
            // Continuous frames, but not faster than the screen when vsync is absent.
            glfwWaitEventsTimeout(1.0 / 60);
        } else {
            glfwWaitEvents();
            frames_left = settle_frames;
        }
        render_frame(window, again, app);
        if (app.refresh_fonts()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            frames_left = settle_frames;
        }
        if (frames_left > 0) --frames_left;
    }
}

}  // namespace

Status run_window(const std::string& title, const AppFactory& create) {
    glfwSetErrorCallback(remember_error);
    if (!glfwInit()) return fail("cannot start the window system: " + g_last_glfw_error);
    GlfwSession session;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // The class the desktop entry's StartupWMClass names.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "quorvane");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "quorvane");
    GLFWwindow* window = glfwCreateWindow(1100, 720, title.c_str(), nullptr, nullptr);
    if (!window) return fail("cannot create the window: " + g_last_glfw_error);
    WindowHandle handle{window};
    set_window_icon(window);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    ImGuiSession imgui(window);
    set_window_alive(true);
    {
        CreationContext context;
        context.redraw = request_redraw;
        // The first frame uploads the atlas the application built.
        auto app = create(context);
        event_loop(window, *app);
    }
    set_window_alive(false);
    return {};
}

}  // namespace qv
