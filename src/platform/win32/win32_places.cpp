// Folders of the user, environment, clocks and sleeping.

#include "platform/win32/win32_platform.h"

#include <shlobj.h>

#include <thread>

namespace qv::win32 {

namespace {

using TempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (newer systems: SYSTEM gets its own folder) where the
// system has it, else GetTempPathW.
TempPathFn temp_path_function() {
    // Looked up at run time, as a static import would stop the program loading where the function
    // is absent. GetModuleHandleW adds no reference, so nothing is freed.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto newer = kernel ? ::GetProcAddress(kernel, "GetTempPath2W") : nullptr;
    if (newer) return reinterpret_cast<TempPathFn>(reinterpret_cast<void*>(newer));
    return &::GetTempPathW;
}

// SHGetKnownFolderPath wants its buffer freed even after a failure; CoTaskMemFree accepts null.
struct CoTaskText {
    PWSTR text = nullptr;
    ~CoTaskText() { ::CoTaskMemFree(text); }
};

// The system's own name for what `p` reaches, every junction on the way
// followed (the C++ library's canonical form follows none of them).
Result<fs::path> final_path(const fs::path& p) {
    auto h = open_entry(p, FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0);
    QV_TRY(h);
    std::wstring name(MAX_PATH, L'\0');
    DWORD n = 0;
    while ((n = ::GetFinalPathNameByHandleW(h->get(), name.data(), static_cast<DWORD>(name.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) >= name.size())
        name.resize(n + 1);
    if (n == 0) return fail(last_error());
    name.resize(n);
    if (name.starts_with(L"\\\\?\\UNC\\")) return fs::path(L"\\\\" + name.substr(8));
    if (name.starts_with(L"\\\\?\\")) return fs::path(name.substr(4));
    return fs::path(name);
}

}  // namespace

Result<fs::path> Win32Platform::temp_folder() {
    const TempPathFn get = temp_path_function();
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD n = get(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n > buffer.size()) return fail(last_error());
    // n leaves out the terminator, so only the path's text remains.
    buffer.resize(n);
    while (buffer.size() > 3 && buffer.back() == L'\\') buffer.pop_back();
    return fs::path(buffer);
}

Result<fs::path> Win32Platform::local_app_data() {
    CoTaskText path;
    const HRESULT hr = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path.text);
    // Keeps the low 16 bits: 0x80070002 becomes 2, ERROR_FILE_NOT_FOUND.
    if (FAILED(hr)) return fail(os_error(static_cast<DWORD>(HRESULT_CODE(hr))));
    return fs::path(path.text);
}

Result<fs::path> Win32Platform::absolute(const fs::path& p) {
    if (p.is_absolute()) return p;
    auto full = full_path_name(p.native());
    QV_TRY(full);
    return fs::path(*full);
}

Result<fs::path> Win32Platform::resolve_links(const fs::path& p) {
    auto full = absolute(p);
    QV_TRY(full);
    // `..` goes by the text, as Windows takes it; the part that exists by the disk.
    fs::path head = full->lexically_normal(), rest;
    while (!read_link_metadata(head)) {
        if (head == head.root_path() || !head.has_relative_path()) return head / rest;
        rest = rest.empty() ? head.filename() : head.filename() / rest;
        head = head.parent_path();
    }
    auto reached = final_path(head);
    QV_TRY(reached);
    return rest.empty() ? *reached : *reached / rest;
}

std::optional<std::string> Win32Platform::env(const std::string& name) {
    const std::wstring wname = widen(name);
    // The size asked for includes the terminator, the length returned later does not: for "abc",
    // need is 4 and n is 3. A variable set to nothing has need 1 and yields an empty string, not
    // nullopt.
    const DWORD need = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (need == 0) return std::nullopt;
    std::wstring value(need, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), need);
    // The value grew between the two calls: n is then the new size needed, and the buffer holds no
    // usable text.
    if (n >= need) return std::nullopt;
    value.resize(n);
    return narrow(value);
}

FileTime Win32Platform::system_now() {
    FILETIME ft{};
    ::GetSystemTimePreciseAsFileTime(&ft);
    return from_filetime(ft);
}

// Unaffected by changes to the system clock, unlike system_now.
std::chrono::steady_clock::time_point Win32Platform::monotonic_now() { return std::chrono::steady_clock::now(); }

void Win32Platform::sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace qv::win32
