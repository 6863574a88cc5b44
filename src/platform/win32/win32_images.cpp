// Processes whose program lies inside a folder: a folder holding a running
// program cannot be set aside, and its files need not be lock files.

#include "platform/win32/win32_platform.h"

#include <tlhelp32.h>

namespace qv::win32 {

namespace {

// The full path of the program `pid` runs; nothing when it cannot be read.
std::optional<std::wstring> image_of(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) return std::nullopt;
    image.resize(size);
    return image;
}

}  // namespace

Result<std::vector<std::vector<std::uint32_t>>> Win32Platform::pids_using_each(const std::vector<fs::path>& folders) {
    std::vector<std::wstring> wanted;
    for (const auto& f : folders) wanted.push_back(comparable_path(long_path(f)));
    std::vector<std::vector<std::uint32_t>> users(folders.size());
    Handle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return fail(last_error());
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == ::GetCurrentProcessId()) continue;
        const auto image = image_of(entry.th32ProcessID);
        if (!image) continue;
        const std::wstring program = comparable_path(*image);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (program != wanted[i] && at_or_below(program, wanted[i])) users[i].push_back(entry.th32ProcessID);
    }
    return users;
}

std::optional<std::string> Win32Platform::process_name(std::uint32_t pid) {
    const auto image = image_of(pid);
    if (!image) return std::nullopt;
    return narrow(fs::path(*image).filename().native());
}

}  // namespace qv::win32
