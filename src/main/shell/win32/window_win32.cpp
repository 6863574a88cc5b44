// The native window on Windows: a Win32 window, a DirectX 11 swap chain and
// the Dear ImGui backends for both. Input goes through the shared queue and
// frames come from the shared loop (event_loop.h), paced as on Linux: it sleeps in the
// message queue while nothing happens and wakes on input, on the pacer's
// timer, or on a redraw request, which any thread posts as a message.

#include <windows.h>
#include <d3d11.h>

#include <backends/imgui_impl_dx11.h>
#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <windowsx.h>

#include <mutex>
#include <string>

#include "main/shell/event_loop.h"
#include "main/shell/input_queue.h"
#include "main/shell/window.h"
#include "platform/win32/win32_platform.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace qv {

namespace {

constexpr UINT redraw_message = WM_APP + 1;
constexpr wchar_t window_class[] = L"QuorvaneWindow";

// Workers may ask for a redraw while the window goes away: the handle and
// the request share a lock, so no message goes to a destroyed window.
std::mutex g_redraw_mutex;
HWND g_window = nullptr;

void set_redraw_target(HWND window) {
    std::lock_guard lock(g_redraw_mutex);
    g_window = window;
}

void request_redraw() {
    std::lock_guard lock(g_redraw_mutex);
    if (g_window) ::PostMessageW(g_window, redraw_message, 0, 0);
}

template <class T>
struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { reset(); }
    void reset() {
        if (p) p->Release();
        p = nullptr;
    }
};

struct Direct3D {
    Com<ID3D11Device> device;
    Com<ID3D11DeviceContext> context;
    Com<IDXGISwapChain> swap_chain;
    Com<ID3D11RenderTargetView> target;

    Status create(HWND window) {
        DXGI_SWAP_CHAIN_DESC sd{};
        sd.BufferCount = 2;
        sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        sd.OutputWindow = window;
        sd.SampleDesc.Count = 1;
        sd.Windowed = TRUE;
        sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
        D3D_FEATURE_LEVEL got{};
        HRESULT hr = E_FAIL;
        // Hardware first; the software rasteriser where there is no GPU (virtual machines).
        for (auto driver : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
            hr = ::D3D11CreateDeviceAndSwapChain(nullptr, driver, nullptr, 0, levels, 2, D3D11_SDK_VERSION, &sd,
                                                 &swap_chain.p, &device.p, &got, &context.p);
            if (SUCCEEDED(hr)) break;
        }
        if (FAILED(hr)) return fail(win32::os_error(static_cast<DWORD>(hr)).wrap("cannot create the Direct3D device"));
        return create_target();
    }

    Status create_target() {
        Com<ID3D11Texture2D> back;
        if (FAILED(swap_chain.p->GetBuffer(0, IID_PPV_ARGS(&back.p)))) return fail("cannot get the back buffer");
        if (FAILED(device.p->CreateRenderTargetView(back.p, nullptr, &target.p)))
            return fail("cannot create the render target");
        return {};
    }

    void resize(UINT width, UINT height) {
        if (!swap_chain.p || width == 0 || height == 0) return;
        target.reset();
        swap_chain.p->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0);
        (void)create_target();
    }
};

// What the window procedure reaches through the window's user data.
struct Shell {
    InputQueue input;
    WindowApp* app = nullptr;
    Direct3D* d3d = nullptr;
    bool close_asked = false;
    wchar_t high_surrogate = 0;  // the first half of a character WM_CHAR splits in two
};

Shell* shell_of(HWND window) { return reinterpret_cast<Shell*>(::GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool key_held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

Modifiers modifiers() {
    return {key_held(VK_CONTROL), key_held(VK_SHIFT), key_held(VK_MENU), key_held(VK_LWIN) || key_held(VK_RWIN)};
}

// The button a mouse message is about, or -1.
int button_of(UINT msg, WPARAM wparam) {
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP: return 0;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: return 1;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: return 2;
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: case WM_XBUTTONUP:
            return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    }
    return -1;
}

bool is_button_down(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK ||
           msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK || msg == WM_XBUTTONDOWN || msg == WM_XBUTTONDBLCLK;
}

void character(Shell& shell, wchar_t unit) {
    if (unit >= 0xD800 && unit < 0xDC00) {
        shell.high_surrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (shell.high_surrogate)
            shell.input.character(0x10000u + ((shell.high_surrogate - 0xD800u) << 10) + (unit - 0xDC00u));
        shell.high_surrogate = 0;
        return;
    }
    shell.high_surrogate = 0;
    shell.input.character(unit);
}

// Input goes to the shell's queue, which hands it to the toolkit a frame at
// a time; true when `msg` was input.
bool queue_input(HWND window, Shell& shell, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (const int button = button_of(msg, wparam); button >= 0) {
        const bool down = is_button_down(msg);
        // Drags that leave the window still end in it.
        if (down && ::GetCapture() == nullptr) ::SetCapture(window);
        if (!down && ::GetCapture() == window) ::ReleaseCapture();
        shell.input.button(button, down);
        return true;
    }
    switch (msg) {
        case WM_MOUSEMOVE:
            shell.input.pointer(static_cast<float>(GET_X_LPARAM(lparam)), static_cast<float>(GET_Y_LPARAM(lparam)));
            return true;
        case WM_MOUSELEAVE: shell.input.pointer_left(); return true;
        case WM_MOUSEWHEEL:
            shell.input.wheel(0, static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA);
            return true;
        case WM_MOUSEHWHEEL:
            shell.input.wheel(static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA, 0);
            return true;
        case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
            if (wparam < 256) shell.input.key(static_cast<int>(wparam), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN, modifiers());
            return true;
        case WM_CHAR: character(shell, static_cast<wchar_t>(wparam)); return true;
    }
    return false;
}

LRESULT CALLBACK window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    Shell* shell = shell_of(window);
    // The backend keeps only its pointer tracking (for WM_MOUSELEAVE), focus and cursor shape.
    const bool backend_only = msg == WM_SETCURSOR || msg == WM_SETFOCUS || msg == WM_KILLFOCUS ||
                              msg == WM_MOUSEMOVE || msg == WM_MOUSELEAVE;
    if (backend_only && ImGui_ImplWin32_WndProcHandler(window, msg, wparam, lparam)) return 1;
    if (shell && queue_input(window, *shell, msg, wparam, lparam)) return 0;
    switch (msg) {
        case WM_SIZE:
            if (shell && shell->d3d && wparam != SIZE_MINIMIZED) shell->d3d->resize(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize = {min_window_width, min_window_height};
            return 0;
        }
        case WM_SYSCOMMAND:
            if ((wparam & 0xfff0) == SC_KEYMENU) return 0;  // no menu bar to activate with Alt
            break;
        case WM_CLOSE:
            // The application may ask first; a later frame's wish then closes the window.
            if (shell) {
                shell->close_asked = true;
                if (shell->app && !shell->app->may_close()) return 0;
            }
            ::DestroyWindow(window);
            return 0;
        case WM_DESTROY: ::PostQuitMessage(0); return 0;
    }
    return ::DefWindowProcW(window, msg, wparam, lparam);
}

struct WindowClass {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    ATOM atom = 0;
    WindowClass() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_CLASSDC;
        wc.lpfnWndProc = window_proc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = window_class;
        atom = ::RegisterClassExW(&wc);
    }
    ~WindowClass() {
        if (atom) ::UnregisterClassW(window_class, instance);
    }
};

struct WindowHandle {
    HWND window;
    ~WindowHandle() {
        if (window && ::IsWindow(window)) ::DestroyWindow(window);
    }
};

struct ImGuiSession {
    ImGuiSession(HWND window, Direct3D& d3d) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // nothing of the window is saved
        // Links and buttons can be reached and activated from the keyboard.
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // A blinking caret would keep the window drawing while a field has focus.
        io.ConfigInputTextCursorBlink = false;
        ImGui_ImplWin32_Init(window);
        ImGui_ImplDX11_Init(d3d.device.p, d3d.context.p);
    }
    ~ImGuiSession() {
        ImGui_ImplDX11_Shutdown();
        ImGui_ImplWin32_Shutdown();
        ImGui::DestroyContext();
    }
};

// Win32 and DirectX 11 under the shared frame loop.
class Win32Backend final : public FrameBackend {
public:
    explicit Win32Backend(Direct3D& d3d) : d3d_(d3d) {}

    bool wait_for(NextFrame next) override {
        const DWORD timeout = next == NextFrame::at_once ? 0 : next == NextFrame::soon ? 100 : INFINITE;
        if (timeout != 0) ::MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        return true;
    }

    void new_frame() override {
        ImGui_ImplDX11_NewFrame();
        ImGui_ImplWin32_NewFrame();
    }

    void present() override {
        const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        const float clear[4] = {bg.x, bg.y, bg.z, 1.0f};
        d3d_.context.p->OMSetRenderTargets(1, &d3d_.target.p, nullptr);
        d3d_.context.p->ClearRenderTargetView(d3d_.target.p, clear);
        ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
        d3d_.swap_chain.p->Present(1, 0);  // waits for the screen
    }

    void reupload_fonts() override {
        ImGui_ImplDX11_InvalidateDeviceObjects();
        ImGui_ImplDX11_CreateDeviceObjects();
    }

private:
    Direct3D& d3d_;
};

}  // namespace

Status run_window(const std::string& title, const AppFactory& create) {
    WindowClass wc;
    if (!wc.atom) return fail(win32::last_error().wrap("cannot register the window class"));
    const std::wstring wtitle = win32::widen(title);
    WindowHandle handle{::CreateWindowExW(0, window_class, wtitle.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                          CW_USEDEFAULT, 1100, 720, nullptr, nullptr, wc.instance, nullptr)};
    if (!handle.window) return fail(win32::last_error().wrap("cannot create the window"));

    Direct3D d3d;
    if (auto made = d3d.create(handle.window); !made) return made;
    Shell shell;
    shell.d3d = &d3d;
    ::SetWindowLongPtrW(handle.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
    ::ShowWindow(handle.window, SW_SHOWDEFAULT);
    ::UpdateWindow(handle.window);
    {
        ImGuiSession imgui(handle.window, d3d);
        set_redraw_target(handle.window);
        CreationContext context;
        context.redraw = request_redraw;
        // The first frame uploads the atlas the application built.
        auto app = create(context);
        shell.app = app.get();
        Win32Backend backend(d3d);
        run_event_loop(backend, {shell.input, shell.close_asked}, *app);
        shell.app = nullptr;
        set_redraw_target(nullptr);
    }
    if (::IsWindow(handle.window)) ::SetWindowLongPtrW(handle.window, GWLP_USERDATA, 0);
    return {};
}

}  // namespace qv
