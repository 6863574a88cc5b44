/*
 * Probes the ntdll already loaded in the process for one export, taking no module reference that
 * would need freeing.
 */
#include "support/under_wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qv::test {

bool under_wine() {
#ifdef _WIN32
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace qv::test
