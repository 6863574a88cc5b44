// Folders only their user, the system and administrators may enter. A
// drive's root lets every local account read what is below it (and
// authenticated users change it), while AppData is private: the folders
// this program makes for moved data, its journal and its backups keep
// AppData's privacy instead of inheriting the drive's.

#include "platform/win32/win32_platform.h"

#include <sddl.h>

namespace qv::win32 {

namespace {

// The calling user's SID as text ("S-1-5-21-…").
Result<std::wstring> user_sid_text() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return fail(last_error());
    Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return fail(last_error());
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return fail(last_error());
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
}

}  // namespace

Result<PrivateSecurity> PrivateSecurity::make() {
    auto sid = user_sid_text();
    if (!sid) return fail(sid.error());
    // P: inherited entries from above are cut off; OICI: what is made inside inherits these.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return fail(last_error());
    return PrivateSecurity(sd);
}

PrivateSecurity::~PrivateSecurity() {
    if (sd_) ::LocalFree(sd_);
}

Status make_private_folder(const fs::path& p) {
    auto security = PrivateSecurity::make();
    if (!security) return fail(security.error());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security->get(), FALSE};
    return ok_or_last_error(::CreateDirectoryW(long_path(p).c_str(), &attributes));
}

}  // namespace qv::win32
