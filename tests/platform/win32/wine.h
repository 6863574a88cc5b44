#pragma once
// What the Windows tests need to know about the machine they run on.

#include <windows.h>

#include <filesystem>
#include <string>

#include "support/under_wine.h"

namespace qv::test {

// The running test program's own file.
inline std::filesystem::path this_program() {
    wchar_t self[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    return std::filesystem::path(std::wstring(self, n));
}

// A program of this build: they are all built into the test programs' folder.
inline std::filesystem::path built_program(const wchar_t* name) { return this_program().parent_path() / name; }

}  // namespace qv::test
