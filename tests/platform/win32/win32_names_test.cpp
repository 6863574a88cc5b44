// Names the move makes beside a folder (its staging copy, its backup) keep
// the folder's own name on Windows, where a path made from narrow text
// would read it in the C locale's code page.

#include <gtest/gtest.h>

#include "base/utf8_text.h"
#include "core/relocate/links/backup_name.h"
#include "core/relocate/roads/staging_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(Win32Names, StagingAndBackupNamesKeepAChineseOrEmojiName) {
    const fs::path base = L"C:\\base";
    const struct {
        const char* utf8;
        std::wstring wide;
    } names[] = {{"微信", L"微信"}, {"Caf\xC3\xA9 \xF0\x9F\x98\x80", L"Caf\u00e9 \U0001F600"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.utf8);
        EXPECT_EQ(StagingFolder(base, path_from_utf8(n.utf8)).path(), base / (n.wide + L".partial"));
        EXPECT_EQ(backup_name(base, n.utf8, 7), base / (n.wide + L".velmora_bak_7"));
    }
}

}  // namespace
}  // namespace qv
