// What the loader and Explorer read from the built programs: the manifest
// (no elevation, long paths, per-monitor DPI, the supported systems), the
// icon and the version from CMakeLists.txt.

#include <gtest/gtest.h>

#include <string>

#include "core/version.h"
#include "platform/win32/win32_platform.h"
#include "wine.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Owns the handle for one pass of the loop: the destructor also runs when a failed assertion or a
// skip leaves the test early. A copy would free the same handle twice.
struct Module {
    HMODULE h;
    ~Module() {
        if (h) ::FreeLibrary(h);
    }
};

std::string manifest_of(HMODULE m) {
    // Looks only for a manifest with identifier 1; without one the result is empty and every
    // search in it fails.
    HRSRC found = ::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(m, found);
    // The resource's bytes belong to the loaded module, so they are copied out before it is freed.
    return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(m, found));
}

std::string version_of(const fs::path& p) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(p.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<std::byte> block(size);
    if (!::GetFileVersionInfoW(p.c_str(), 0, size, block.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // `info` points into `block` and is good only while that buffer lives.
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info) return {};
    // Each half of a 32-bit word is one part: 0x00010002 and 0x00030000 give "1.2.3"; the fourth
    // part is dropped.
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

TEST(Win32Resources, ProgramsCarryManifestIconAndVersion) {
    for (const wchar_t* name : {L"Quorvane.exe", L"quorvane-bench.exe", L"quorvane-cli.exe"}) {
        const fs::path path = test::built_program(name);
        SCOPED_TRACE(win32::narrow(path.native()));
        if (!fs::exists(path)) GTEST_SKIP() << "not built in this tree";
        // Mapped as data, so none of the program's code runs.
        Module m{::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
        ASSERT_TRUE(m.h) << win32::last_error().message();

        const std::string manifest = manifest_of(m.h);
        // The opening tag is matched without its bracket, so attributes may follow the name.
        for (const char* part : {"level=\"asInvoker\"", "<longPathAware", ">true</longPathAware>", "PerMonitorV2",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            EXPECT_NE(manifest.find(part), std::string::npos) << part;
        EXPECT_TRUE(::FindResourceW(m.h, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)));  // RT_GROUP_ICON
        EXPECT_EQ(version_of(path), app_version());
    }
}

}  // namespace
}  // namespace qv
