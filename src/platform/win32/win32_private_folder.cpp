// Folders only their user, the system and administrators may enter. A
// drive's root lets every local account read what is below it (and
// authenticated users change it), while AppData is private: the folders
// this program makes for moved data, its journal and its backups keep
// AppData's privacy instead of inheriting the drive's.

#include "platform/win32/win32_platform.h"

#include <aclapi.h>
#include <algorithm>
#include <sddl.h>

namespace qv::win32 {

namespace {

Result<std::wstring> sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return fail(last_error());
    std::wstring out(text);
    ::LocalFree(text);
    return out;
}

// The calling user's SID as text ("S-1-5-21-…").
Result<std::wstring> user_sid_text() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return fail(last_error());
    Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<std::byte> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return fail(last_error());
    return sid_text(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The granting entries of an access list.
Result<std::vector<Allowed>> allowed_entries(const ACL& dacl) {
    std::vector<Allowed> out;
    for (DWORD i = 0; i < dacl.AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(const_cast<ACL*>(&dacl), i, &ace)) return fail(last_error());
        const auto* head = static_cast<const ACE_HEADER*>(ace);
        if (head->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        auto sid = sid_text(&allowed->SidStart);
        QV_TRY(sid);
        out.push_back({std::move(*sid), allowed->Mask});
    }
    return out;
}

// A security descriptor the system allocated.
struct LocalSecurity {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ~LocalSecurity() {
        if (sd) ::LocalFree(sd);
    }
};

}  // namespace

Result<PrivateSecurity> PrivateSecurity::make() {
    auto sid = user_sid_text();
    QV_TRY(sid);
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

bool others_allowed(const std::vector<Allowed>& entries, std::wstring_view user_sid) {
    // SYSTEM, Administrators, and CREATOR OWNER (which stands for whoever makes an entry inside).
    constexpr std::wstring_view trusted[] = {L"S-1-5-18", L"S-1-5-32-544", L"S-1-3-0"};
    for (const Allowed& entry : entries) {
        if (entry.mask == 0 || entry.sid == user_sid) continue;
        if (std::find(std::begin(trusted), std::end(trusted), entry.sid) != std::end(trusted)) continue;
        return true;
    }
    return false;
}

Result<bool> Win32Platform::lets_others_in(const fs::path& p) {
    PACL dacl = nullptr;
    LocalSecurity security;
    const DWORD r = ::GetNamedSecurityInfoW(long_path(p).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, &dacl, nullptr, &security.sd);
    if (r != ERROR_SUCCESS) return fail(os_error(r));
    if (!dacl) return true;  // no access list: everybody
    auto user = user_sid_text();
    QV_TRY(user);
    auto entries = allowed_entries(*dacl);
    QV_TRY(entries);
    return others_allowed(*entries, *user);
}

Status make_private_folder(const fs::path& p) {
    auto security = PrivateSecurity::make();
    QV_TRY(security);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security->get(), FALSE};
    return ok_or_last_error(::CreateDirectoryW(long_path(p).c_str(), &attributes));
}

}  // namespace qv::win32
