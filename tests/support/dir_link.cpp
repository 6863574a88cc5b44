#include "support/dir_link.h"

#include <cstdlib>
#include <system_error>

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

bool try_junction() {
    TempDir dir;
    fs::create_directories(dir / "target");
    try {
        make_dir_link(dir / "target", dir / "link");
        return is_link(dir / "link") && read_link(dir / "link") == dir / "target";
    } catch (const fs::filesystem_error&) {
        return false;
    }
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

bool can_make_junctions() {
    static const bool yes = try_junction();
    return yes;
}

// Where no junction can be made, a test program told which of its cases
// hold there (QV_CASES_WITHOUT_JUNCTIONS) runs only those, unless a filter
// was asked for. Both the flag and the variable it is read from: static
// initialisation may come before or after GoogleTest's own.
[[maybe_unused]] const bool cases_without_junctions = [] {
    const char* cases = std::getenv("QV_CASES_WITHOUT_JUNCTIONS");
    if (!cases || std::getenv("GTEST_FILTER") || can_make_junctions()) return false;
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
