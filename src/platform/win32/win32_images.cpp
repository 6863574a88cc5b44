// Processes whose program lies inside a folder: a folder holding a running
// program cannot be set aside, and its files need not be lock files.

#include "platform/win32/win32_platform.h"

#include <tlhelp32.h>

namespace qv::win32 {

namespace {

// The full path of the program `process` runs; nothing when it cannot be read.
std::optional<std::wstring> image_of(HANDLE process) {
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process, 0, image.data(), &size)) return std::nullopt;
    image.resize(size);
    return image;
}

std::optional<std::wstring> image_of(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return std::nullopt;
    return image_of(process.get());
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
        Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        const auto image = process ? image_of(process.get()) : std::nullopt;
        if (!image) continue;
        const std::wstring program = comparable_path(*image);
        bool found = false;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (program == wanted[i] || !at_or_below(program, wanted[i])) continue;
            users[i].push_back(entry.th32ProcessID);
            found = true;
        }
        // Judged when ended as what the Restart Manager names is.
        if (auto seen = found ? found_process(process.get(), entry.th32ProcessID) : std::nullopt)
            named_.remember_found(entry.th32ProcessID, *seen);
    }
    return users;
}

std::optional<std::string> Win32Platform::process_name(std::uint32_t pid) {
    const auto image = image_of(pid);
    if (!image) return std::nullopt;
    return narrow(fs::path(*image).filename().native());
}

}  // namespace qv::win32
