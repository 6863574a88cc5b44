// Where a file holds data: a sparse file asks the file system for its
// allocated ranges; any other file is data from start to end.

#include "platform/win32/win32_platform.h"

#include <winioctl.h>

#include <algorithm>

namespace qv::win32 {

namespace {

Result<std::uint64_t> end_of_file(HANDLE h) {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info)) return fail(last_error());
    return static_cast<std::uint64_t>(info.EndOfFile.QuadPart);
}

Result<bool> is_sparse(HANDLE h) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) return fail(last_error());
    return (info.FileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0;
}

// The first allocated range in [from, length); only the first is asked for.
Result<std::optional<DataRange>> first_allocated(HANDLE h, std::uint64_t from, std::uint64_t length) {
    FILE_ALLOCATED_RANGE_BUFFER query{};
    query.FileOffset.QuadPart = static_cast<LONGLONG>(from);
    query.Length.QuadPart = static_cast<LONGLONG>(length - from);
    FILE_ALLOCATED_RANGE_BUFFER found{};
    DWORD got = 0;
    if (!::DeviceIoControl(h, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, &found, sizeof found, &got,
                           nullptr)) {
        const DWORD err = ::GetLastError();
        // More ranges follow the one returned.
        if (err != ERROR_MORE_DATA) return fail(os_error(err));
    }
    if (got < sizeof found) return std::optional<DataRange>();
    const auto start = static_cast<std::uint64_t>(found.FileOffset.QuadPart);
    const auto end = start + static_cast<std::uint64_t>(found.Length.QuadPart);
    return std::optional(DataRange{std::max(start, from), std::min(end, length)});
}

}  // namespace

Result<std::optional<DataRange>> next_allocated_range(HANDLE h, std::uint64_t from) {
    auto length = end_of_file(h);
    QV_TRY(length);
    if (from >= *length) return std::optional<DataRange>();
    auto sparse = is_sparse(h);
    QV_TRY(sparse);
    if (!*sparse) return std::optional(DataRange{from, *length});
    return first_allocated(h, from, *length);
}

}  // namespace qv::win32
