// Scans that reuse the sizes a previous scan remembered.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/scanner/cache_format.h"
#include "platform/platform.h"
#include "scan_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class ScanReuseTest : public ScanFixture {
protected:
    ScanReuseTest() {
        write_bytes(local / "steady" / "sub" / "a.bin", 4000);
        write_bytes(local / "touched" / "b.bin", 3000);
        write_bytes(roaming / "r" / "c.bin", 100);
        set_folder_time(local / "steady", 1000);
        set_folder_time(local / "touched", 1000);
        set_folder_time(roaming / "r", 1000);
    }

    static void set_folder_time(const fs::path& p, std::int64_t seconds) {
        ASSERT_TRUE(system_platform().set_modified(p, {seconds, 0}).has_value());
    }

    std::uint64_t size_of(const std::vector<FolderItem>& items, const std::string& name) {
        for (const auto& i : items)
            if (i.name == name) return i.size;
        ADD_FAILURE() << name << " not listed";
        return 0;
    }

    // Content changes below the first level leave the folders' own times alone.
    void grow_both_deep_down() {
        write_bytes(local / "steady" / "sub" / "more.bin", 500);
        write_bytes(local / "touched" / "sub" / "more.bin", 500);
        set_folder_time(local / "steady", 1000);
        set_folder_time(local / "touched", 2000);  // as if an entry was added directly inside
    }
};

TEST_F(ScanReuseTest, FreshCacheIsTrustedWithoutWalking) {
    scan_items();
    grow_both_deep_down();
    fault.set_system_now({fixture_now + 600, 0});
    const int lists_before = fault.calls(Op::list_folder);

    auto r = run();
    const auto& items = std::get<ScanDone>(r.events.back()).items;
    EXPECT_EQ(size_of(items, "steady"), 4000u);
    EXPECT_EQ(size_of(items, "touched"), 3000u);
    // Only the two roots were listed: no folder was walked again.
    EXPECT_EQ(fault.calls(Op::list_folder) - lists_before, 2);
    // Reused sizes still report progress and are remembered with the new scan time.
    EXPECT_EQ(r.progress().size(), 3u);
    const auto cache = parse_scan_cache(read_file(cache_file())).value();
    ASSERT_EQ(cache.entries.size(), 3u);
    for (const auto& e : cache.entries) EXPECT_EQ(e.scanned_time, static_cast<std::uint64_t>(fixture_now + 600));
}

TEST_F(ScanReuseTest, StaleCacheReusesOnlyFoldersWithUnchangedTimes) {
    scan_items();
    grow_both_deep_down();
    fault.set_system_now({fixture_now + 601, 0});
    const auto items = scan_items();
    EXPECT_EQ(size_of(items, "steady"), 4000u);  // deeper change not seen yet
    EXPECT_EQ(size_of(items, "touched"), 3500u);
}

TEST_F(ScanReuseTest, ChangeMadeInsideTheFreshWindowIsMeasuredAfterIt) {
    scan_items();
    grow_both_deep_down();
    fault.set_system_now({fixture_now + 300, 0});
    EXPECT_EQ(size_of(scan_items(), "touched"), 3000u);
    // The reused size keeps the folder time it was measured at, so the
    // folder's new time no longer matches once the window has passed.
    fault.set_system_now({fixture_now + 300 + 601, 0});
    EXPECT_EQ(size_of(scan_items(), "touched"), 3500u);
}

TEST_F(ScanReuseTest, ChangedRootMakesTheCacheStaleButSameRootSpelledDifferentlyDoesNot) {
    scan_items();
    grow_both_deep_down();

    fault.set_env("LOCALAPPDATA", local.string() + "//");
    auto items = scan_items();
    EXPECT_EQ(size_of(items, "touched"), 3000u) << "same root as a path: still fresh";

    // Another root for Roaming, same Local folders: only unchanged times are trusted.
    fs::create_directories(dir / "Roaming2");
    fault.set_env("APPDATA", (dir / "Roaming2").string());
    items = scan_items();
    EXPECT_EQ(size_of(items, "steady"), 4000u);
    EXPECT_EQ(size_of(items, "touched"), 3500u);
}

TEST_F(ScanReuseTest, RepeatedScansKeepTheCacheFresh) {
    scan_items();
    grow_both_deep_down();
    for (int minutes : {9, 18, 27}) {
        fault.set_system_now({fixture_now + minutes * 60, 0});
        EXPECT_EQ(size_of(scan_items(), "touched"), 3000u) << minutes;
    }
}

TEST_F(ScanReuseTest, FolderWhoseTimeCannotBeReadMatchesAStoredZero) {
    fault.fail_path(Op::read_metadata, local / "touched", ErrorClass::access_denied);
    scan_items();
    const auto saved = parse_scan_cache(read_file(cache_file())).value();
    for (const auto& e : saved.entries) {
        if (e.path.filename() == "touched") {
            EXPECT_EQ(e.modified_time, 0u);
        }
    }

    write_bytes(local / "touched" / "sub" / "more.bin", 500);
    fault.set_system_now({fixture_now + 3600, 0});
    EXPECT_EQ(size_of(scan_items(), "touched"), 3000u);
}

}  // namespace
}  // namespace qv::test
