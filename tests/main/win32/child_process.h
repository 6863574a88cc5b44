// A program started by the window checks under Wine: named by the Linux
// path CTest hands over, ended if still running when dropped.
#pragma once

#include <windows.h>

#include <string>

namespace qv::wintest {

struct Process {
    PROCESS_INFORMATION info{};
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
        }
    }
};

// Wine shows the Linux root as Z:.
inline std::wstring windows_path(const char* arg) {
    std::wstring path;
    for (const char* c = arg; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    if (arg[0] == '/') path = L"Z:" + path;
    return path;
}

// With `own_streams`, the program writes to this one's standard streams
// (its error text then reaches the test's log).
inline bool start(const std::wstring& program, Process& p, bool own_streams = false) {
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (own_streams) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, own_streams ? TRUE : FALSE, 0, nullptr,
                          nullptr, &startup, &p.info) != 0;
}

inline bool ended_with(const Process& p, DWORD ms, DWORD& code) {
    return WaitForSingleObject(p.info.hProcess, ms) == WAIT_OBJECT_0 && GetExitCodeProcess(p.info.hProcess, &code);
}

}  // namespace qv::wintest
