#pragma once
// Whether the Windows build runs under Wine, which makes no junctions and
// has no Restart Manager: cases that need them skip there, saying why.

#ifdef _WIN32
#include <windows.h>
#endif

namespace qv::test {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool under_wine() {
#ifdef _WIN32
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace qv::test

// Skips, with the reason printed, what Wine does not do.
#define QV_SKIP_UNDER_WINE(reason) \
    if (::qv::test::under_wine()) GTEST_SKIP() << "Wine: " << (reason)
