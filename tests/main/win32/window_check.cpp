// Starts the real Windows program: the window titled "Quorvane" appears, a
// second copy exits 0 at once without a window, closing the window ends
// the program with 0. Exit 0 when all of that held.

#include <cstdio>

#include "child_process.h"

namespace {

using qv::wintest::Process;

HWND wait_for_window(const Process& p, int tenths) {
    for (int i = 0; i < tenths; ++i) {
        if (HWND w = FindWindowW(nullptr, L"Quorvane")) return w;
        if (WaitForSingleObject(p.info.hProcess, 100) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
}

bool ended_with_zero(const Process& p, DWORD ms) {
    DWORD code = 1;
    return qv::wintest::ended_with(p, ms, code) && code == 0;
}

int failed(const char* why) {
    std::fprintf(stderr, "FAIL: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return failed("usage: qv_window_check PATH_TO_QUORVANE_EXE");
    const std::wstring program = qv::wintest::windows_path(argv[1]);

    Process first;
    if (!qv::wintest::start(program, first)) return failed("the program cannot be started");
    HWND window = wait_for_window(first, 600);
    if (!window) return failed("no window titled Quorvane within 60 s");

    Process second;
    if (!qv::wintest::start(program, second)) return failed("the second copy cannot be started");
    if (!ended_with_zero(second, 20000)) return failed("a second copy did not exit 0 at once");
    if (FindWindowExW(nullptr, window, nullptr, L"Quorvane")) return failed("a second window appeared");

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!ended_with_zero(first, 20000)) return failed("closing the window did not end the program with 0");
    std::puts("window shown once, second copy refused, closed cleanly");
    return 0;
}
