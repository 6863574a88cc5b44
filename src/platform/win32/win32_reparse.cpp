// Reparse data of junctions and symbolic links: reading both names, and
// making a junction (a mount point), which needs no privilege, unlike a
// symbolic link (error 1314 without Developer Mode).

#include "platform/win32/win32_platform.h"

#include <winioctl.h>

#include <cstring>

namespace qv::win32 {

namespace {

// Not declared by windows.h: the head of the reparse data of a junction or a symbolic link.
struct ReparseHeader {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
};
constexpr std::size_t symlink_flags_size = sizeof(ULONG);
// The part of the header that data_length does not count.
constexpr std::size_t reparse_head_size = sizeof(DWORD) + 2 * sizeof(WORD);

std::wstring name_at(const std::vector<std::byte>& buffer, std::size_t offset, std::size_t length) {
    std::wstring name(length / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), buffer.data() + offset, length);
    return name;
}

}  // namespace

Result<ReparseNames> read_reparse(const fs::path& p) {
    auto h = open_entry(p, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    QV_TRY(h);
    std::vector<std::byte> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!::DeviceIoControl(h->get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                           static_cast<DWORD>(buffer.size()), &got, nullptr))
        return fail(last_error());
    ReparseHeader head{};
    std::memcpy(&head, buffer.data(), sizeof head);
    std::size_t names = sizeof head;
    if (head.tag == IO_REPARSE_TAG_SYMLINK) names += symlink_flags_size;
    else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) return fail(os_error(ERROR_NOT_A_REPARSE_POINT));
    if (names + head.print_offset + head.print_length > got ||
        names + head.substitute_offset + head.substitute_length > got)
        return fail(os_error(ERROR_INVALID_REPARSE_DATA));
    return ReparseNames{
        .junction = head.tag == IO_REPARSE_TAG_MOUNT_POINT,
        .substitute = name_at(buffer, names + head.substitute_offset, head.substitute_length),
        .print = name_at(buffer, names + head.print_offset, head.print_length),
    };
}

std::vector<std::byte> mount_point_data(std::wstring_view substitute, std::wstring_view print) {
    // Both names end in a null that their lengths do not count.
    const std::size_t sub_bytes = substitute.size() * sizeof(wchar_t);
    const std::size_t print_bytes = print.size() * sizeof(wchar_t);
    const std::size_t path_bytes = sub_bytes + print_bytes + 2 * sizeof(wchar_t);
    ReparseHeader head{};
    head.tag = IO_REPARSE_TAG_MOUNT_POINT;
    head.data_length = static_cast<WORD>(sizeof head - reparse_head_size + path_bytes);
    head.substitute_offset = 0;
    head.substitute_length = static_cast<WORD>(sub_bytes);
    head.print_offset = static_cast<WORD>(sub_bytes + sizeof(wchar_t));
    head.print_length = static_cast<WORD>(print_bytes);
    std::vector<std::byte> data(sizeof head + path_bytes);
    std::memcpy(data.data(), &head, sizeof head);
    std::memcpy(data.data() + sizeof head, substitute.data(), sub_bytes);
    std::memcpy(data.data() + sizeof head + head.print_offset, print.data(), print_bytes);
    return data;
}

// An empty folder first, then its reparse data; a folder that could not
// become a junction goes again.
Status make_junction(const fs::path& link, std::wstring_view substitute, std::wstring_view print) {
    const std::vector<std::byte> data = mount_point_data(substitute, print);
    if (data.size() > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) return fail(os_error(ERROR_FILENAME_EXCED_RANGE));
    if (!::CreateDirectoryW(long_path(link).c_str(), nullptr)) return fail(last_error());
    Status made = [&]() -> Status {
        auto h = open_entry(link, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
        QV_TRY(h);
        DWORD got = 0;
        return ok_or_last_error(::DeviceIoControl(h->get(), FSCTL_SET_REPARSE_POINT, const_cast<std::byte*>(data.data()),
                                                  static_cast<DWORD>(data.size()), nullptr, 0, &got, nullptr));
    }();
    if (!made) ::RemoveDirectoryW(long_path(link).c_str());
    return made;
}

}  // namespace qv::win32
