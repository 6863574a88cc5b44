#include "main/shell/window.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <mutex>
#include <string>

#include "main/shell/event_loop.h"
#include "main/shell/input_queue.h"
#include "main/shell/glfw/window_icon.h"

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
        // A blinking caret would keep the window drawing while a field has focus.
        io.ConfigInputTextCursorBlink = false;
        // Input goes through the shell's queue, not the backend's callbacks.
        ImGui_ImplGlfw_InitForOpenGL(window, false);
        ImGui_ImplOpenGL3_Init("#version 130");
    }
    ~ImGuiSession() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
};

// What the GLFW callbacks reach through the window's user pointer.
struct Shell {
    InputQueue input;
    WindowApp* app = nullptr;
    bool close_asked = false;
};

Shell& shell_of(GLFWwindow* window) { return *static_cast<Shell*>(glfwGetWindowUserPointer(window)); }

Modifiers modifiers(int mods, int key, int action) {
    Modifiers m{(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_ALT) != 0,
                (mods & GLFW_MOD_SUPER) != 0};
    // The bits may still describe the state before this key's own change.
    const bool down = action != GLFW_RELEASE;
    if (key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL) m.ctrl = down;
    if (key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT) m.shift = down;
    if (key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT) m.alt = down;
    if (key == GLFW_KEY_LEFT_SUPER || key == GLFW_KEY_RIGHT_SUPER) m.super = down;
    return m;
}

void install_callbacks(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        shell_of(w).input.pointer(static_cast<float>(x), static_cast<float>(y));
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int entered) {
        if (!entered) return shell_of(w).input.pointer_left();
        // GLFW drops a position equal to the last it reported: back at the
        // pixel it left from, the pointer would stay "outside" for the queue.
        double x = 0, y = 0;
        glfwGetCursorPos(w, &x, &y);
        shell_of(w).input.pointer(static_cast<float>(x), static_cast<float>(y));
    });
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        shell_of(w).input.button(button, action == GLFW_PRESS);
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double dx, double dy) {
        shell_of(w).input.wheel(static_cast<float>(dx), static_cast<float>(dy));
    });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        shell_of(w).input.key(key, action != GLFW_RELEASE, modifiers(mods, key, action));
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) { shell_of(w).input.character(c); });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) {
        Shell& shell = shell_of(w);
        shell.close_asked = true;
        if (shell.app && !shell.app->may_close()) glfwSetWindowShouldClose(w, GLFW_FALSE);
    });
}

// GLFW and OpenGL 3 under the shared frame loop.
class GlfwBackend final : public FrameBackend {
public:
    explicit GlfwBackend(GLFWwindow* window) : window_(window) {}

    bool wait_for(NextFrame next) override {
        switch (next) {
            case NextFrame::at_once: glfwPollEvents(); break;
            case NextFrame::soon: glfwWaitEventsTimeout(0.1); break;
            case NextFrame::on_input: glfwWaitEvents(); break;
        }
        return !glfwWindowShouldClose(window_);
    }

    void new_frame() override {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
    }

    void present() override {
        int width = 0, height = 0;
        glfwGetFramebufferSize(window_, &width, &height);
        glViewport(0, 0, width, height);
        const ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(clear.x, clear.y, clear.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window_);
    }

    void reupload_fonts() override {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

private:
    GLFWwindow* window_;
};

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

    glfwSetWindowSizeLimits(window, min_window_width, min_window_height, GLFW_DONT_CARE, GLFW_DONT_CARE);

    Shell shell;
    glfwSetWindowUserPointer(window, &shell);
    install_callbacks(window);
    ImGuiSession imgui(window);
    set_window_alive(true);
    {
        CreationContext context;
        context.redraw = request_redraw;
        // The first frame uploads the atlas the application built.
        auto app = create(context);
        shell.app = app.get();
        GlfwBackend backend(window);
        run_event_loop(backend, {shell.input, shell.close_asked}, *app);
        shell.app = nullptr;
    }
    set_window_alive(false);
    return {};
}

}  // namespace qv
