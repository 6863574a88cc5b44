// Starts the real Windows program: the window titled "Quorvane" appears, a
// second copy exits 0 at once without a window, closing the window ends
// the program with 0. Exit 0 when all of that held.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Process {
    PROCESS_INFORMATION info{};
    ~Process() {
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
        }
    }
};

// CTest hands over the Linux path of the program; Wine shows / as Z:.
std::wstring windows_path(const char* arg) {
    std::wstring path;
    for (const char* c = arg; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    if (arg[0] == '/') path = L"Z:" + path;
    return path;
}

bool start(const std::wstring& program, Process& p) {
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &p.info) != 0;
}

HWND wait_for_window(const Process& p, int tenths) {
    for (int i = 0; i < tenths; ++i) {
        if (HWND w = FindWindowW(nullptr, L"Quorvane")) return w;
        if (WaitForSingleObject(p.info.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

bool ended_with_zero(const Process& p, DWORD ms) {
    if (WaitForSingleObject(p.info.hProcess, ms) != WAIT_OBJECT_0) return false;
    DWORD code = 1;
    return GetExitCodeProcess(p.info.hProcess, &code) && code == 0;
}

int failed(const char* why) {
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return failed("usage: qv_window_check PATH_TO_QUORVANE_EXE");
    const std::wstring program = windows_path(argv[1]);

    Process first;
    if (!start(program, first)) return failed("the program cannot be started");
    HWND window = wait_for_window(first, 600);
    if (!window) return failed("no window titled Quorvane within 60 s");

    Process second;
    if (!start(program, second)) return failed("the second copy cannot be started");
    if (!ended_with_zero(second, 20000)) return failed("a second copy did not exit 0 at once");
    if (FindWindowExW(nullptr, window, nullptr, L"Quorvane")) return failed("a second window appeared");

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!ended_with_zero(first, 20000)) return failed("closing the window did not end the program with 0");
    std::puts("window shown once, second copy refused, closed cleanly");
    return 0;
}
