// Volumes: free space and type, flushing what was written, and the volumes
// mounted at folders below a path.

#include <algorithm>
#include <cwctype>

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

std::wstring comparable_path(std::wstring w) {
    if (w.starts_with(L"\\\\?\\")) w.erase(0, 4);
    while (w.size() > 1 && w.back() == L'\\') w.pop_back();
    std::transform(w.begin(), w.end(), w.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return w;
}

bool at_or_below(const std::wstring& path, const std::wstring& folder) {
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == L'\\');
}

namespace {

// The volume's root as GetVolumePathNameW gives it (`C:\`, or a mounted folder with `\`).
Result<std::wstring> volume_root(const fs::path& p) {
    std::wstring root(MAX_PATH + 1, L'\0');
    const std::wstring full = long_path(p);
    if (!::GetVolumePathNameW(full.c_str(), root.data(), static_cast<DWORD>(root.size()))) return fail(last_error());
    root.resize(std::wcslen(root.c_str()));
    return root;
}


// `p` with every link in it resolved, as the system names the opened folder.
Result<std::wstring> final_path(const fs::path& p) {
    auto h = open_entry(p, FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0);
    QV_TRY(h);
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h->get(), out.data(), static_cast<DWORD>(out.size()), 0);
        if (n == 0) return fail(last_error());
        if (n < out.size()) {
            out.resize(n);
            return out;
        }
        out.resize(n + 1);
    }
}

// Every folder a volume is mounted at (drive roots included).
Result<std::vector<std::wstring>> volume_mount_paths(const std::wstring& volume) {
    std::wstring names(MAX_PATH, L'\0');
    DWORD need = 0;
    while (!::GetVolumePathNamesForVolumeNameW(volume.c_str(), names.data(), static_cast<DWORD>(names.size()), &need)) {
        if (::GetLastError() != ERROR_MORE_DATA) return fail(last_error());
        names.resize(need);
    }
    std::vector<std::wstring> paths;
    for (const wchar_t* at = names.c_str(); *at; at += std::wcslen(at) + 1) paths.emplace_back(at);
    return paths;
}

using VolumeFind = SearchHandle<::FindVolumeClose>;

Result<std::vector<std::wstring>> all_mount_paths() {
    std::wstring volume(MAX_PATH, L'\0');
    VolumeFind find(::FindFirstVolumeW(volume.data(), static_cast<DWORD>(volume.size())));
    std::vector<std::wstring> paths;
    if (find.get() == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_NO_MORE_FILES) return paths;
        return fail(last_error());
    }
    do {
        // A volume that went away between the two calls is simply not mounted.
        if (auto mounted = volume_mount_paths(volume.c_str()))
            paths.insert(paths.end(), mounted->begin(), mounted->end());
    } while (::FindNextVolumeW(find.get(), volume.data(), static_cast<DWORD>(volume.size())));
    if (::GetLastError() != ERROR_NO_MORE_FILES) return fail(last_error());
    return paths;
}

}  // namespace

Result<VolumeInfo> Win32Platform::volume_info(const fs::path& p) {
    auto root = volume_root(p);
    QV_TRY(root);
    ULARGE_INTEGER free{}, total{};
    if (!::GetDiskFreeSpaceExW(root->c_str(), &free, &total, nullptr)) return fail(last_error());
    VolumeInfo info;
    info.free_bytes = free.QuadPart;
    info.total_bytes = total.QuadPart;
    info.mount_point = narrow(*root);
    wchar_t type[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (::GetVolumeInformationW(root->c_str(), nullptr, 0, nullptr, nullptr, &flags, type, MAX_PATH + 1)) {
        info.file_system = narrow(type);
        info.read_only = (flags & FILE_READ_ONLY_VOLUME) != 0;
    }
    switch (::GetDriveTypeW(root->c_str())) {
        case DRIVE_REMOTE: info.kind = VolumeKind::network; break;
        case DRIVE_REMOVABLE:
        case DRIVE_CDROM: info.kind = VolumeKind::removable; break;
        default: break;
    }
    // A share reached by its \\server\share name (\\?\UNC\server\share when long).
    const std::wstring plain = comparable_path(*root);
    if (plain.starts_with(L"\\\\") || plain.starts_with(L"unc\\")) info.kind = VolumeKind::network;
    return info;
}

// Each copied file was flushed through the handle that wrote it (File::
// finish_copy): opening files again by name fails on a read-only one and
// reaches another file for `bar.` or `nul`. The volume's own records are
// logged by NTFS before they change, and only an administrator's handle could
// flush them: what is left here is that `p` is there.
Status Win32Platform::flush_file_system(const fs::path& p) {
    auto meta = read_link_metadata(p);
    QV_TRY(meta);
    return {};
}

// A volume mounted at a folder is a mount-point reparse point there; the
// system's own list of every volume's mount folders names them all at once,
// so no tree is walked.
Result<std::vector<fs::path>> Win32Platform::mounts_within(const fs::path& p) {
    auto resolved = final_path(p);
    QV_TRY(resolved);
    auto mounts = all_mount_paths();
    QV_TRY(mounts);
    const std::wstring folder = comparable_path(*resolved);
    std::vector<fs::path> within;
    for (const auto& mount : *mounts) {
        if (at_or_below(comparable_path(mount), folder)) within.emplace_back(mount);
    }
    return within;
}

}  // namespace qv::win32
