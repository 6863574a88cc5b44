// Folders the program makes for moved data (the target root, its kind
// roots) and for its own files let in only the user, SYSTEM and
// Administrators, not every local account as a drive's root does.

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_platform.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Access {
    bool read = false;
    bool is_protected = false;
    std::vector<std::wstring> sids;  // of the allowing entries
};

Access access_of(const fs::path& p) {
    Access a;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoW(p.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &sd) != ERROR_SUCCESS)
        return a;
    a.read = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(sd, &control, &revision)) a.is_protected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
            a.sids.emplace_back(text);
            ::LocalFree(text);
        }
    }
    ::LocalFree(sd);
    return a;
}

// Whether this file system keeps what a folder was made with at all
// (Wine keeps it in an extended attribute, which not every Linux file system takes).
bool keeps_security(const fs::path& dir) {
    auto security = win32::PrivateSecurity::make();
    if (!security) return false;
    const fs::path probe = dir / "probe";
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security->get(), FALSE};
    if (!::CreateDirectoryW(probe.c_str(), &attributes)) return false;
    return access_of(probe).is_protected;
}

TEST(Win32PrivateFolder, FoldersMadeForDataLetInOnlyTheUserSystemAndAdministrators) {
    TempDir dir;
    if (!keeps_security(dir.path())) GTEST_SKIP() << "this file system keeps no security descriptor (Wine)";
    const fs::path root = dir / "AppData" / "Local";
    ASSERT_TRUE(system_platform().make_folder_tree(root));
    ASSERT_TRUE(system_platform().make_folder(dir / "journal", 0700));

    for (const fs::path& p : {dir / "AppData", root, dir / "journal"}) {
        SCOPED_TRACE(win32::narrow(p.native()));
        const Access a = access_of(p);
        ASSERT_TRUE(a.read);
        EXPECT_TRUE(a.is_protected);  // nothing inherited from the drive
        ASSERT_EQ(a.sids.size(), 3u);
        for (const auto& sid : a.sids) {
            EXPECT_NE(sid, L"S-1-5-32-545");  // Users
            EXPECT_NE(sid, L"S-1-5-11");      // Authenticated Users
            EXPECT_NE(sid, L"S-1-1-0");       // Everyone
        }
        auto open = system_platform().lets_others_in(p);
        ASSERT_TRUE(open) << open.error().message();
        EXPECT_FALSE(*open);
    }
}

// An existing target root is judged by its granting entries: anybody but the
// user, the system and administrators counts as another account.
TEST(Win32PrivateFolder, AccessListsThatLetOtherAccountsIn) {
    const std::wstring me = L"S-1-5-21-1-2-3-1001";
    const std::vector<win32::Allowed> own = {{me, FILE_ALL_ACCESS}, {L"S-1-5-18", FILE_ALL_ACCESS},
                                             {L"S-1-5-32-544", FILE_ALL_ACCESS}, {L"S-1-3-0", GENERIC_ALL}};
    const struct {
        const char* name;
        std::vector<win32::Allowed> extra;
        bool others;
    } cases[] = {
        {"only the user, SYSTEM, Administrators, creator-owner", {}, false},
        {"Users may read (a drive's root)", {{L"S-1-5-32-545", FILE_GENERIC_READ}}, true},
        {"Authenticated Users may change", {{L"S-1-5-11", FILE_GENERIC_WRITE}}, true},
        {"Everyone", {{L"S-1-1-0", GENERIC_ALL}}, true},
        {"another user of this machine", {{L"S-1-5-21-1-2-3-1002", FILE_GENERIC_READ}}, true},
        {"an entry that grants nothing", {{L"S-1-5-32-545", 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<win32::Allowed> entries = own;
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(win32::others_allowed(entries, me), c.others);
    }
}

}  // namespace
}  // namespace qv
