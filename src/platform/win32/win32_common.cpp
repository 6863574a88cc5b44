// Shared by the Windows implementation: error texts, text conversion, the
// long path form, owned handles, times and metadata.

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

// Turns Win32 conventions into the engine's own types: error codes, UTF-16 text, paths, handles,
// file times and attributes. An error code passes through os_error, which pairs its class from
// classify with the system's text converted by narrow. Entries are opened by open_entry on the
// path that long_path builds; metadata_of then queries an open handle and hands the raw fields to
// metadata_from, which relies on is_link and from_filetime. The system keeps the last error per
// thread, so last_error has to run before another system call can overwrite it.
ErrorClass classify(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED: return ErrorClass::access_denied;
        case ERROR_NOT_SAME_DEVICE: return ErrorClass::not_same_device;
        case ERROR_SHARING_VIOLATION: return ErrorClass::sharing_violation;
        case ERROR_LOCK_VIOLATION: return ErrorClass::lock_violation;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ErrorClass::not_found;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return ErrorClass::no_space;
        default: return ErrorClass::other;
    }
}

Error os_error(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text itself and stores its address in
    // `buffer`, hence the cast; LocalFree must release it. IGNORE_INSERTS leaves placeholders such
    // as %1 as they are, since no arguments are passed.
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A code without a system text gives n == 0: the Error then carries empty text but keeps its
    // code and class.
    std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    return Error::os(static_cast<int>(code), classify(code), narrow(text));
}

Error last_error() { return os_error(::GetLastError()); }

Status ok_or_last_error(BOOL ok) {
    if (ok) return {};
    return fail(last_error());
}

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. The explicit size means the view needs no terminating zero and
    // none is counted: the two bytes of "é" give n == 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide) {
    // The conversion call rejects a length of 0, so empty text is answered here.
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

Result<std::wstring> full_path_name(const std::wstring& p) {
    // Without a buffer the call returns the size including the terminating zero, with one the
    // length without it: `C:\a` gives need == 5, then n == 4. So n >= need means the result no
    // longer fitted, for example because the current folder changed in between.
    const DWORD need = ::GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (need == 0) return fail(last_error());
    std::wstring full(need, L'\0');
    const DWORD n = ::GetFullPathNameW(p.c_str(), need, full.data(), nullptr);
    if (n == 0 || n >= need) return fail(last_error());
    full.resize(n);
    return full;
}

namespace {

// The clean-up also cuts a trailing dot or space from the last name and turns
// `nul` or `con.txt` there into a device: a name found in a listing would
// reach another file. Only the folder part is cleaned up.
Result<std::wstring> full_path_keeping_name(const fs::path& p) {
    const fs::path name = p.filename();
    // `.` and `..` have to be resolved, not kept as names, because the prefixed form would take
    // them literally.
    if (name.empty() || name == L"." || name == L".." || !p.has_parent_path()) return full_path_name(p.native());
    auto folder = full_path_name(p.parent_path().native());
    if (!folder) return folder;
    // A root such as `C:\` already ends in a backslash; `C:\a` does not.
    if (!folder->ends_with(L'\\')) *folder += L'\\';
    return *folder + name.native();
}

}  // namespace

std::wstring long_path(const fs::path& p) {
    const std::wstring& w = p.native();
    if (w.starts_with(L"\\\\?\\") || w.starts_with(L"\\\\.\\")) return w;
    // The prefixed form skips the system's own clean-up of `/`, `.` and `..`:
    // the full path is made first.
    auto full = full_path_keeping_name(p);
    // There is no way to return an error here, so the path goes back as given.
    if (!full) return w;
    // `\\server\share\x` becomes `\\?\UNC\server\share\x`; substr(2) drops the two leading
    // backslashes.
    if (full->starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full->substr(2);
    return L"\\\\?\\" + *full;
}

Handle& Handle::operator=(Handle&& o) noexcept {
    // Without this test, assigning a handle to itself would close it and then keep the closed
    // value.
    if (this != &o) {
        if (*this) ::CloseHandle(h_);
        h_ = o.release();
    }
    return *this;
}

Handle::~Handle() {
    if (*this) ::CloseHandle(h_);
}

namespace {
// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t epoch_ticks = 116444736000000000LL;
constexpr std::int64_t ticks_per_second = 10000000LL;
}  // namespace

FileTime from_filetime(const FILETIME& ft) {
    // Signed, so that times before 1970 come out negative.
    const auto ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                                 ft.dwLowDateTime) - epoch_ticks;
    std::int64_t seconds = ticks / ticks_per_second;
    std::int64_t rest = ticks % ticks_per_second;
    // Division truncates toward zero, so before 1970 the rest can be negative; one second is
    // borrowed to keep the nanoseconds positive. One tick before 1970 gives seconds 0 and rest -1,
    // which becomes -1 and 9999999, that is 999999900 ns.
    if (rest < 0) {
        rest += ticks_per_second;
        --seconds;
    }
    return FileTime{seconds, static_cast<std::uint32_t>(rest * 100)};
}

FILETIME to_filetime(FileTime t) {
    // Precision below 100 ns is cut off: 150 ns becomes one tick. The time must not lie before
    // 1601, or the sum turns negative and wraps in the unsigned cast.
    const auto ticks = static_cast<std::uint64_t>(t.seconds * ticks_per_second + t.nanoseconds / 100 + epoch_ticks);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

bool is_link(DWORD attributes, DWORD reparse_tag) {
    constexpr DWORD name_surrogate = 0x20000000;
    // Symbolic links and junctions have this bit in their tag. Other reparse points, such as
    // deduplicated files, lack it and count as ordinary files or folders.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (reparse_tag & name_surrogate) != 0;
}

Metadata metadata_from(DWORD attributes, DWORD reparse_tag, std::uint64_t length, const FILETIME& written) {
    Metadata m;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Tested before the folder case: a junction or a link to a folder also has the directory
    // attribute.
    if (is_link(attributes, reparse_tag)) {
        m.type = EntryType::link;
        m.junction = reparse_tag == IO_REPARSE_TAG_MOUNT_POINT;
    } else if (folder) {
        m.type = EntryType::directory;
    } else {
        m.type = EntryType::file;
    }
    m.length = folder ? 0 : length;
    m.modified = from_filetime(written);
    const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The mode is derived from the read-only attribute alone, and for folders not even from that,
    // since there it does not stop writing inside.
    m.permissions = folder ? 0755 : (read_only ? 0444 : 0644);
    return m;
}

Result<Handle> open_entry(const fs::path& p, DWORD access, DWORD disposition, DWORD flags, DWORD share) {
    // CreateFileW opens a folder only with BACKUP_SEMANTICS, so it is added for every entry.
    Handle h(::CreateFileW(long_path(p).c_str(), access, share, nullptr, disposition,
                           flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) return fail(last_error());
    return h;
}

Result<Metadata> metadata_of(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return fail(last_error());
    // Stays zero for anything but a reparse point, so the tag is queried only where one exists.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag))
        return fail(last_error());
    const std::uint64_t length = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    Metadata m = metadata_from(info.dwFileAttributes, tag.ReparseTag, length, info.ftLastWriteTime);
    m.device = info.dwVolumeSerialNumber;
    // On NTFS the index holds a sequence number that a reused record changes;
    // the creation time covers file systems whose index is a position (FAT).
    m.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    m.born = (static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
             info.ftCreationTime.dwLowDateTime;
    // The allocated size can differ from the length, as with sparse or compressed files. Failing
    // to get it is no error: the length stands in.
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        m.allocated = static_cast<std::uint64_t>(standard.AllocationSize.QuadPart);
    else m.allocated = m.length;
    return m;
}

}  // namespace qv::win32
