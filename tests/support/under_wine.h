#pragma once
// Whether the Windows build runs under Wine, which makes no junctions and
// has no Restart Manager: cases that need them skip there, saying why.

namespace qv::test {

// Wine's ntdll exports wine_get_version; Windows' does not. False elsewhere.
bool under_wine();

}  // namespace qv::test

// Skips, with the reason printed, what Wine does not do.
#define QV_SKIP_UNDER_WINE(reason) \
    if (::qv::test::under_wine()) GTEST_SKIP() << "Wine: " << (reason)
