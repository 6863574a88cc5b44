#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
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

// One root inside the other: the inner root's folders are its own rows, and
// the outer root counts neither the inner root as a folder of its own nor
// the inner root's bytes inside a folder that holds it.
TEST_F(ScanFixture, ARootInsideTheOtherIsCountedOnce) {
    const bool links = can_make_symlinks();
    if (links) fs::create_directory_symlink(dir.path(), dir / "self");
    struct Case {
        const char* what;
        fs::path local_root, roaming_root;
        fs::path outer, inner;
        std::vector<std::tuple<std::string, RootKind, std::uint64_t>> listed;
    };
    using enum RootKind;
    const Case cases[] = {
        // Local 1300 (threshold 130), Roaming 600 (threshold 60).
        {"Roaming right inside Local", local, local / "Roaming", local, local / "Roaming",
         {{"big", Local, 1000}, {"r1", Roaming, 500}, {"mid", Local, 300}, {"r2", Roaming, 100}}},
        {"the same through a link", local, dir / "self" / "Local" / "Roaming", local, local / "Roaming",
         {{"big", Local, 1000}, {"r1", Roaming, 500}, {"mid", Local, 300}, {"r2", Roaming, 100}}},
        // "cfg" holds 200 bytes of its own beside Roaming: Local 1500 (threshold 150).
        {"Roaming deeper inside a Local folder", local, local / "cfg" / "Roaming", local, local / "cfg" / "Roaming",
         {{"big", Local, 1000}, {"r1", Roaming, 500}, {"mid", Local, 300}, {"cfg", Local, 200}, {"r2", Roaming, 100}}},
        {"Local inside Roaming", roaming / "Local", roaming, roaming, roaming / "Local",
         {{"big", Roaming, 1000}, {"r1", Local, 500}, {"mid", Roaming, 300}, {"r2", Local, 100}}},
    };
    for (const auto& c : cases) {
        if (!links && std::string_view(c.what) == "the same through a link") continue;
        SCOPED_TRACE(c.what);
        const fs::path& outer = c.outer;
        fs::remove_all(local);
        fs::remove_all(roaming);
        fs::remove_all(cache_file());
        write_bytes(outer / "big" / "f", 1000);
        write_bytes(outer / "mid" / "f", 300);
        write_bytes(outer / "small" / "f", 50);
        if (c.inner.parent_path() != outer) write_bytes(c.inner.parent_path() / "own", 200);
        write_bytes(c.inner / "r1" / "f", 500);
        write_bytes(c.inner / "r2" / "f", 100);
        write_bytes(c.inner / "r3" / "f", 10);
        fault.set_env("LOCALAPPDATA", c.local_root.string());
        fault.set_env("APPDATA", c.roaming_root.string());
        std::vector<std::tuple<std::string, RootKind, std::uint64_t>> listed;
        for (const auto& item : scan_items()) listed.emplace_back(item.name, item.kind, item.size);
        EXPECT_EQ(listed, c.listed);
    }
    if (!links) GTEST_SKIP() << "this file system has no symbolic links for [the same through a link]";
}

}  // namespace
}  // namespace qv::test
