// Metadata, listings, renames, folders, links and tree removal.

#include "platform/win32/win32_platform.h"

#include <winioctl.h>

#include <cstddef>
#include <cstring>


namespace qv::win32 {

namespace {

// Hidden by mingw-w64 10 behind a version guard it can never meet.
constexpr auto file_disposition_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD disposition_delete = 0x1;
constexpr DWORD disposition_posix_semantics = 0x2;
constexpr DWORD disposition_ignore_read_only = 0x10;

using FindHandle = SearchHandle<::FindClose>;

DirEntry entry_from(const WIN32_FIND_DATAW& d) {
    // dwReserved0 holds the reparse tag of a reparse point.
    const std::uint64_t length = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    return {fs::path(d.cFileName), metadata_from(d.dwFileAttributes, d.dwReserved0, length, d.ftLastWriteTime)};
}

Result<Metadata> metadata_at(const fs::path& p, bool follow) {
    auto h = open_entry(p, FILE_READ_ATTRIBUTES, OPEN_EXISTING, follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    QV_TRY(h);
    return metadata_of(h->get());
}

// POSIX-style removal through a handle: the name goes at once, even when
// read-only or still open elsewhere with delete sharing.
Status delete_by_handle(const fs::path& p) {
    auto h = open_entry(p, DELETE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    QV_TRY(h);
    DWORD flags = disposition_delete | disposition_posix_semantics | disposition_ignore_read_only;
    return ok_or_last_error(::SetFileInformationByHandle(h->get(), file_disposition_info_ex, &flags, sizeof flags));
}

Status delete_file_entry(const fs::path& p) {
    if (::DeleteFileW(long_path(p).c_str())) return {};
    const DWORD err = ::GetLastError();
    if (err != ERROR_ACCESS_DENIED) return fail(os_error(err));
    // Read-only files and files open with delete sharing.
    if (delete_by_handle(p)) return {};
    // Systems without the extended disposition: clear read-only and try again.
    const std::wstring w = long_path(p);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) && ::DeleteFileW(w.c_str()))
        return {};
    return fail(os_error(err));
}

Status remove_link_entry(const fs::path& p) {
    const std::wstring w = long_path(p);
    if (::RemoveDirectoryW(w.c_str())) return {};
    if (::DeleteFileW(w.c_str())) return {};
    const DWORD err = ::GetLastError();
    if (err != ERROR_ACCESS_DENIED) return fail(os_error(err));
    return delete_by_handle(p);
}

// Empties and removes a folder that is not a link; links inside go as links.
Status delete_folder_tree(const fs::path& p) {
    auto entries = list_path(p);
    QV_TRY(entries);
    std::optional<Error> first;
    for (const auto& entry : *entries) {
        const fs::path child = p / entry.name;
        Status done = !entry.meta                ? Status(fail(entry.meta.error()))
                      : entry.meta->is_link()      ? remove_link_entry(child)
                      : entry.meta->is_directory() ? delete_folder_tree(child)
                                                   : delete_file_entry(child);
        if (!done && !first) first = done.error();
    }
    if (first) return fail(*first);
    return ok_or_last_error(::RemoveDirectoryW(long_path(p).c_str()));
}

}  // namespace

Result<std::vector<DirEntry>> list_path(const fs::path& p) {
    WIN32_FIND_DATAW data{};
    // The long form is taken as written: a separator already at its end
    // (a drive root, or a folder written with one) would make the pattern name nothing.
    std::wstring pattern = long_path(p);
    while (pattern.ends_with(L'\\')) pattern.pop_back();
    pattern += L"\\*";
    FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
    std::vector<DirEntry> entries;
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        // A drive root has no `.` entry: empty is not an error there.
        if (err == ERROR_FILE_NOT_FOUND) return entries;
        return fail(os_error(err));
    }
    do {
        if (!dot_or_dotdot(data.cFileName)) entries.push_back(entry_from(data));
    } while (::FindNextFileW(find.get(), &data));
    const DWORD err = ::GetLastError();
    if (err != ERROR_NO_MORE_FILES) return fail(os_error(err));
    return entries;
}

Result<Metadata> Win32Platform::read_metadata(const fs::path& p) { return metadata_at(p, true); }
Result<Metadata> Win32Platform::read_link_metadata(const fs::path& p) { return metadata_at(p, false); }
// The 128-bit id and the volume's 64-bit serial where the file system gives
// them (NTFS, ReFS); else what the handle's basic information tells.
Result<EntryId> Win32Platform::entry_id(const fs::path& p) {
    auto h = open_entry(p, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    QV_TRY(h);
    auto meta = metadata_of(h->get());
    QV_TRY(meta);
    EntryId id{.device = meta->device, .inode = meta->inode, .inode_high = 0, .born = meta->born, .volume = 0};
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(h->get(), FileIdInfo, &info, sizeof info)) {
        std::memcpy(&id.inode, info.FileId.Identifier, sizeof id.inode);
        std::memcpy(&id.inode_high, info.FileId.Identifier + sizeof id.inode, sizeof id.inode_high);
        id.volume = info.VolumeSerialNumber;
    }
    return id;
}

Result<std::vector<DirEntry>> Win32Platform::list_folder(const fs::path& p) { return list_path(p); }

// The printable name is the target as the user gave it (no `\??\`).
Result<fs::path> Win32Platform::read_link(const fs::path& p) {
    auto names = read_reparse(p);
    QV_TRY(names);
    return fs::path(names->print);
}

Status Win32Platform::rename_entry(const fs::path& from, const fs::path& to) {
    // No MOVEFILE_COPY_ALLOWED: across volumes this fails with 17 and copies nothing.
    return ok_or_last_error(::MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), 0));
}

Status Win32Platform::replace_file(const fs::path& from, const fs::path& to) {
    return ok_or_last_error(::MoveFileExW(long_path(from).c_str(), long_path(to).c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

Status Win32Platform::make_folder_tree(const fs::path& p) {
    if (p.empty()) return {};
    if (auto meta = read_metadata(p)) {
        if (meta->is_directory()) return {};
        return fail(os_error(ERROR_ALREADY_EXISTS));
    }
    const fs::path parent = p.parent_path();
    if (!parent.empty() && parent != p) {
        if (auto r = make_folder_tree(parent); !r) return r;
    }
    // Every level made here holds the program's own or moved data: private.
    auto made = make_private_folder(p);
    if (made) return {};
    auto meta = read_metadata(p);
    if (made.error().os_code() == static_cast<int>(ERROR_ALREADY_EXISTS) && meta && meta->is_directory()) return {};
    return made;
}

// No mode bits: a mode for the user alone makes a private folder, any other
// takes the access rules of the parent.
Status Win32Platform::make_folder(const fs::path& p, std::uint32_t mode) {
    if ((mode & 077) == 0) return make_private_folder(p);
    return ok_or_last_error(::CreateDirectoryW(long_path(p).c_str(), nullptr));
}

Status Win32Platform::set_permissions(const fs::path& p, std::uint32_t mode) {
    const std::wstring w = long_path(p);
    const DWORD attributes = ::GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return fail(last_error());
    // Only a file's read-only attribute stands for mode bits here.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    const DWORD wanted = (mode & 0200) ? attributes & ~FILE_ATTRIBUTE_READONLY : attributes | FILE_ATTRIBUTE_READONLY;
    if (wanted == attributes) return {};
    return ok_or_last_error(::SetFileAttributesW(w.c_str(), wanted));
}

Status Win32Platform::delete_tree(const fs::path& p) {
    auto meta = read_link_metadata(p);
    QV_TRY(meta);
    if (meta->is_link()) return remove_link_entry(p);
    if (!meta->is_directory()) return delete_file_entry(p);
    return delete_folder_tree(p);
}

Status Win32Platform::remove_link(const fs::path& p) { return remove_link_entry(p); }

Status Win32Platform::remove_file(const fs::path& p) { return delete_file_entry(p); }

Status Win32Platform::remove_folder(const fs::path& p) {
    return ok_or_last_error(::RemoveDirectoryW(long_path(p).c_str()));
}

Status Win32Platform::create_symlink(const fs::path& link, const fs::path& target) {
    auto meta = read_metadata(target);
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (meta && meta->is_directory()) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    if (::CreateSymbolicLinkW(long_path(link).c_str(), target.c_str(), flags)) return {};
    return fail(last_error());
}

Status Win32Platform::set_modified(const fs::path& p, FileTime t) {
    auto h = open_entry(p, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, 0);
    QV_TRY(h);
    const FILETIME ft = to_filetime(t);
    return ok_or_last_error(::SetFileTime(h->get(), nullptr, nullptr, &ft));
}

}  // namespace qv::win32
