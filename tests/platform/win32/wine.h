#pragma once
// What the Windows tests need to know about the machine they run on.

#include <windows.h>

namespace qv::test {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool under_wine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace qv::test

// Skips, with the reason printed, what Wine does not do.
#define QV_SKIP_UNDER_WINE(reason) \
    if (::qv::test::under_wine()) GTEST_SKIP() << "Wine: " << (reason)
