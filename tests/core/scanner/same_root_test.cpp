#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scan_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Both variables naming one folder, however spelled: its folders are counted
// and listed once, or the total doubles and a folder could be moved twice.
TEST_F(ScanFixture, OneFolderNamedAsBothRootsIsScannedOnce) {
    write_bytes(local / "big" / "f", 1000);
    write_bytes(local / "mid" / "f", 300);
    write_bytes(local / "small" / "f", 50);

    std::vector<std::pair<const char*, fs::path>> spellings = {
        {"the same text", local},
        {"a trailing slash", local.string() + "/"},
        {"through ..", roaming / ".." / "Local"},
    };
    if (can_make_symlinks()) {
        fs::create_directory_symlink(local, dir / "link-to-local");
        spellings.emplace_back("a link to it", dir / "link-to-local");
    }
    for (const auto& [what, roaming_root] : spellings) {
        SCOPED_TRACE(what);
        fault.set_env("APPDATA", roaming_root.string());
        std::vector<std::string> listed;
        for (const auto& item : scan_items()) {
            EXPECT_EQ(item.kind, RootKind::Local) << item.name;
            listed.push_back(item.name);
        }
        // Total 1350 counted once: the threshold is 135.
        EXPECT_EQ(listed, (std::vector<std::string>{"big", "mid"}));
    }
    if (!can_make_symlinks()) GTEST_SKIP() << "this file system has no symbolic links for [a link to it]";
}

}  // namespace
}  // namespace qv::test
