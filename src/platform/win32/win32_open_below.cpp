// Entries reached through the open handle of their folder (NtCreateFile with
// a root directory), never through a full path: a folder swapped for a
// junction after it was opened is not followed. Each part of the name is
// opened as the reparse point itself, and a link met on the way is refused.

#include <winternl.h>

#include "platform/win32/win32_platform.h"

namespace qv::win32 {

namespace {

constexpr NTSTATUS name_collision = static_cast<NTSTATUS>(0xC0000035);

Result<Handle> nt_open(HANDLE folder, const std::wstring& name, const BelowOpen& how) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE h = nullptr;
    // Synchronous handles: ReadFile and WriteFile keep a file position, as CreateFileW's do.
    const NTSTATUS status = ::NtCreateFile(
        &h, how.access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, how.share, how.disposition,
        how.options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
    if (status == name_collision && (how.options & FILE_NON_DIRECTORY_FILE))
        return fail(os_error(ERROR_FILE_EXISTS));  // as CreateFileW reports it; folders keep ERROR_ALREADY_EXISTS
    if (!NT_SUCCESS(status)) return fail(os_error(::RtlNtStatusToDosError(status)));
    return Handle(h);
}

// One plain name: `.`, `..`, a drive or a root would leave the folder.
bool plain_name(const fs::path& part) {
    const std::wstring& w = part.native();
    return !w.empty() && w != L"." && w != L".." && w.find_first_of(L"\\/:") == std::wstring::npos;
}

Result<Handle> open_folder_part(HANDLE folder, const fs::path& part) {
    auto h = nt_open(folder, part.native(), BelowOpen::folder());
    QV_TRY(h);
    auto meta = metadata_of(h->get());
    QV_TRY(meta);
    if (meta->is_link()) return fail(os_error(ERROR_CANT_ACCESS_FILE));
    return h;
}

}  // namespace

BelowOpen BelowOpen::folder() {
    return {FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE, all_sharing};
}
BelowOpen BelowOpen::attributes() { return {FILE_READ_ATTRIBUTES, FILE_OPEN, 0, all_sharing}; }
BelowOpen BelowOpen::read_file() { return {GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE, all_sharing}; }

Result<Handle> open_below(HANDLE folder, const fs::path& name, const BelowOpen& how) {
    std::vector<fs::path> parts(name.begin(), name.end());
    if (parts.empty()) return fail(os_error(ERROR_INVALID_NAME));
    for (const auto& part : parts)
        if (!plain_name(part)) return fail(os_error(ERROR_INVALID_NAME));
    Handle walked;
    HANDLE at = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = open_folder_part(at, parts[i]);
        QV_TRY(next);
        walked = std::move(*next);
        at = walked.get();
    }
    return nt_open(at, parts.back().native(), how);
}

}  // namespace qv::win32
