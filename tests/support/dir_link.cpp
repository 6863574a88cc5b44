#include "support/dir_link.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#endif

namespace fs = std::filesystem;

namespace qv::test {

namespace {

#ifdef _WIN32
[[noreturn]] void throw_error(const char* what, const fs::path& a, const fs::path& b, const Error& e) {
    throw fs::filesystem_error(std::string(what) + ": " + e.message(), a, b,
                               std::error_code(e.os_code().value_or(0), std::system_category()));
}
#endif

// This run must make junctions: scripts/wine-pick.sh says so when it chose
// the Wine that makes them, so a probe that fails there is a fault to see.
bool junctions_required() {
    const char* required = std::getenv("QV_NEEDS_JUNCTIONS");
    return required && std::string_view(required) == "1";
}

// Why a junction made in a fresh folder did not read back, empty when it did.
std::string junction_fault() {
    try {
        TempDir dir;
        fs::create_directories(dir / "target");
        make_dir_link(dir / "target", dir / "link");
        if (!is_link(dir / "link")) return "the junction made is no link";
        const fs::path back = read_link(dir / "link");
        return back == dir / "target" ? "" : "the junction leads to " + back.string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// A few tries: one try that fails for a passing reason (a new prefix, a busy
// machine) must not turn the whole run into the run without junctions.
bool try_junction() {
    constexpr int tries = 3;
    std::string fault;
    for (int i = 1; i <= tries; ++i) {
        fault = junction_fault();
        if (fault.empty()) {
            std::printf("[junctions] made and read back (try %d of %d): every junction case runs\n", i, tries);
            std::fflush(stdout);
            return true;
        }
        if (i < tries) std::this_thread::sleep_for(std::chrono::milliseconds(500 * i));
    }
    std::printf("[junctions] none made in %d tries (%s): %s\n", tries, fault.c_str(),
                junctions_required() ? "a failure, since this Wine should make them (QV_NEEDS_JUNCTIONS=1)"
                                     : "the cases that need one skip");
    std::fflush(stdout);
    return false;
}

bool try_junction_rename() {
    TempDir dir;
    write_file(dir / "target" / "kept", "k");
    try {
        make_dir_link(dir / "target", dir / "link");
    } catch (const fs::filesystem_error&) {
        return false;
    }
    if (!system_platform().rename_entry(dir / "link", dir / "moved")) return false;
    return is_link(dir / "moved") && read_file(dir / "target" / "kept") == "k";
}

}  // namespace

#ifdef _WIN32

void make_dir_link(const fs::path& target, const fs::path& link) {
    const fs::path full = target.is_absolute() ? target : (link.parent_path() / target).lexically_normal();
    const std::wstring& text = full.native();
    if (auto made = win32::make_junction(link, L"\\??\\" + text, text); !made)
        throw_error("cannot make a junction", target, link, made.error());
}

void make_file_link(const fs::path& target, const fs::path& link) {
    if (auto made = system_platform().create_symlink(link, target); !made)
        throw_error("cannot make a symbolic link", target, link, made.error());
}

bool is_link(const fs::path& p) {
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

fs::path read_link(const fs::path& p) {
    auto names = win32::read_reparse(p);
    if (!names) throw_error("cannot read the link", p, {}, names.error());
    return fs::path(names->print);
}

#else

void make_dir_link(const fs::path& target, const fs::path& link) { fs::create_directory_symlink(target, link); }
void make_file_link(const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }
bool is_link(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }
fs::path read_link(const fs::path& p) { return fs::read_symlink(p); }

#endif

// Probed at first use, inside a case, so that a required junction that
// cannot be made fails that case.
bool can_make_junctions() {
    static const bool yes = try_junction();
    if (!yes && junctions_required())
        ADD_FAILURE() << "no junction can be made, but this run must make them (QV_NEEDS_JUNCTIONS=1)";
    return yes;
}

// Where no junction can be made, a test program told which of its cases
// hold there (QV_CASES_WITHOUT_JUNCTIONS) runs only those, unless a filter
// was asked for or junctions are required. This one probe runs before any
// case; both the flag and the variable it is read from are set, since static
// initialisation may come before or after GoogleTest's own.
[[maybe_unused]] const bool cases_without_junctions = [] {
    const char* cases = std::getenv("QV_CASES_WITHOUT_JUNCTIONS");
    if (!cases || std::getenv("GTEST_FILTER") || junctions_required() || can_make_junctions()) return false;
    const int patterns = static_cast<int>(std::count(cases, cases + std::strlen(cases), ':')) + 1;
    std::printf("[junctions] only the %d cases listed in QV_CASES_WITHOUT_JUNCTIONS run\n", patterns);
    std::fflush(stdout);
    GTEST_FLAG_SET(filter, cases);
#ifdef _WIN32
    return ::_putenv_s("GTEST_FILTER", cases) == 0;  // the C runtime's copy, which GoogleTest reads
#else
    return ::setenv("GTEST_FILTER", cases, 0) == 0;
#endif
}();

bool can_rename_junctions() {
    static const bool yes = try_junction_rename();
    return yes;
}

}  // namespace qv::test
