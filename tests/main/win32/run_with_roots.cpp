// Starts a program with its two application-data roots set to folders
// given in Linux form, and exits with the program's exit code. Wine fills
// LOCALAPPDATA and APPDATA from the prefix's registry whatever the Linux
// environment says, but a child takes the environment its parent gives.
// A program still running after the bound is ended and this exits 124
// (as `timeout` does), so a test never waits on it for ever.
// Usage: qv_run_with_roots LOCAL ROAMING PROGRAM SECONDS

#include <cstdio>
#include <cstdlib>

#include "child_process.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: qv_run_with_roots LOCAL ROAMING PROGRAM SECONDS\n", stderr);
        return 2;
    }
    using namespace qv::wintest;
    if (!SetEnvironmentVariableW(L"LOCALAPPDATA", windows_path(argv[1]).c_str()) ||
        !SetEnvironmentVariableW(L"APPDATA", windows_path(argv[2]).c_str())) {
        std::fputs("the roots cannot be set\n", stderr);
        return 2;
    }
    Process program;
    if (!start(windows_path(argv[3]), program, true)) {
        std::fprintf(stderr, "%s cannot be started (error %lu)\n", argv[3], GetLastError());
        return 2;
    }
    DWORD code = 0;
    if (!ended_with(program, static_cast<DWORD>(std::atoi(argv[4])) * 1000, code)) {
        std::fprintf(stderr, "%s still ran after %s s: ended\n", argv[3], argv[4]);
        return 124;
    }
    return static_cast<int>(code);
}
