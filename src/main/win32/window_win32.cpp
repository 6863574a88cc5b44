// The native window on Windows: a Win32 window, a DirectX 11 swap chain and
// the Dear ImGui backends for both. Frames are drawn on demand: the loop
// sleeps in the message queue while nothing happens and wakes on input or
// on a redraw request, which any thread posts as a message.

#include <windows.h>
#include <d3d11.h>

#include <backends/imgui_impl_dx11.h>
#include <backends/imgui_impl_win32.h>
#include <imgui.h>

#include <mutex>
#include <string>

#include "main/window_glfw.h"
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

Direct3D* g_d3d = nullptr;  // the window procedure's way to the swap chain

LRESULT CALLBACK window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (ImGui_ImplWin32_WndProcHandler(window, msg, wparam, lparam)) return 1;
    switch (msg) {
        case WM_SIZE:
            if (g_d3d && wparam != SIZE_MINIMIZED) g_d3d->resize(LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wparam & 0xfff0) == SC_KEYMENU) return 0;  // no menu bar to activate with Alt
            break;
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
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        ImGui_ImplWin32_Init(window);
        ImGui_ImplDX11_Init(d3d.device.p, d3d.context.p);
    }
    ~ImGuiSession() {
        ImGui_ImplDX11_Shutdown();
        ImGui_ImplWin32_Shutdown();
        ImGui::DestroyContext();
    }
};

void render_frame(Direct3D& d3d, bool& again, WindowApp& app) {
    ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
    again = app.frame();
    ImGui::Render();
    const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const float clear[4] = {bg.x, bg.y, bg.z, 1.0f};
    d3d.context.p->OMSetRenderTargets(1, &d3d.target.p, nullptr);
    d3d.context.p->ClearRenderTargetView(d3d.target.p, clear);
    ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    d3d.swap_chain.p->Present(1, 0);  // waits for the screen
}

// Handles what is queued; false once the window has closed.
bool pump_messages(bool wait) {
    MSG msg;
    if (wait) ::WaitMessage();
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return true;
}

void event_loop(Direct3D& d3d, WindowApp& app) {
    // After any wake-up a couple of frames let hover and press states settle.
    constexpr int settle_frames = 2;
    int frames_left = settle_frames;
    bool again = false;
    for (;;) {
        const bool wait = frames_left == 0 && !again;
        if (!pump_messages(wait)) return;
        if (wait) frames_left = settle_frames;
        render_frame(d3d, again, app);
        if (app.refresh_fonts()) {
            ImGui_ImplDX11_InvalidateDeviceObjects();
            ImGui_ImplDX11_CreateDeviceObjects();
            frames_left = settle_frames;
        }
        if (frames_left > 0) --frames_left;
    }
}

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
    g_d3d = &d3d;
    ::ShowWindow(handle.window, SW_SHOWDEFAULT);
    ::UpdateWindow(handle.window);
    {
        ImGuiSession imgui(handle.window, d3d);
        set_redraw_target(handle.window);
        CreationContext context;
        context.redraw = request_redraw;
        auto app = create(context);
        event_loop(d3d, *app);
        set_redraw_target(nullptr);
    }
    g_d3d = nullptr;
    return {};
}

}  // namespace qv
