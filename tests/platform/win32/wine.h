#pragma once
// What the Windows tests need to know about the machine they run on.

#include <windows.h>

#include <filesystem>
#include <string>

namespace qv::test {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool under_wine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The running test program's own file.
inline std::filesystem::path this_program() {
    wchar_t self[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    return std::filesystem::path(std::wstring(self, n));
}

// A program of this build: they are all built into the test programs' folder.
inline std::filesystem::path built_program(const wchar_t* name) { return this_program().parent_path() / name; }

}  // namespace qv::test

// Skips, with the reason printed, what Wine does not do.
#define QV_SKIP_UNDER_WINE(reason) \
    if (::qv::test::under_wine()) GTEST_SKIP() << "Wine: " << (reason)
