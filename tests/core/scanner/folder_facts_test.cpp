// What a scan learns of a folder beyond its size, kept in the cache with it:
// the space its files take, its largest file, whether it holds programs,
// and what the scan before found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/scanner/cache_format.h"
#include "scan_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

class FolderFactsTest : public ScanFixture {
protected:
    const FolderItem& item(const std::vector<FolderItem>& items, const std::string& name) {
        for (const auto& i : items)
            if (i.name == name) return i;
        ADD_FAILURE() << name << " not listed";
        static const FolderItem none;
        return none;
    }
};

TEST_F(FolderFactsTest, AScanTellsTheSpaceFilesTakeTheirLargestFileAndPrograms) {
    // A sparse file: 64 MiB long, nothing written, so it holds almost nothing.
    const fs::path hollow = local / "vm" / "disk.img";
    write_bytes(local / "vm" / "notes.txt", 10);
    { std::ofstream(hollow).put('x'); }
    fs::resize_file(hollow, 64ull << 20);
    write_bytes(roaming / "app" / "bin" / "Tool.EXE", 5000);
    write_bytes(roaming / "app" / "data.bin", 20000);

    const auto items = scan_items();
    const FolderItem& vm = item(items, "vm");
    EXPECT_EQ(vm.size, (64ull << 20) + 10);
    EXPECT_LT(vm.facts.allocated, 1ull << 20) << "a hole frees nothing";
    EXPECT_EQ(vm.facts.largest_file, hollow);
    EXPECT_EQ(vm.facts.largest_size, 64ull << 20);
    EXPECT_FALSE(vm.facts.holds_programs);
    const FolderItem& app = item(items, "app");
    EXPECT_GE(app.facts.allocated, 25000u);
    EXPECT_EQ(app.facts.largest_file, roaming / "app" / "data.bin");
    EXPECT_TRUE(app.facts.holds_programs);

    // A rescan answered from the cache knows the same without walking.
    fault.set_system_now({fixture_now + 60, 0});
    const auto again = scan_items();
    EXPECT_EQ(item(again, "vm").facts, vm.facts);
    EXPECT_EQ(item(again, "app").facts, app.facts);
}

TEST_F(FolderFactsTest, TheLargestFileIsNamedFromAnyDepthAndOnlyProgramNamesCount) {
    // Larger files above and below it, in folders listed before and after.
    write_bytes(local / "tool" / "a.bin", 3000);
    write_bytes(local / "tool" / "x" / "y" / "big.dat", 9000);
    write_bytes(local / "tool" / "x" / "y" / "z" / "small.dat", 100);
    write_bytes(local / "tool" / "x" / "b.bin", 8999);
    write_bytes(local / "tool" / "w" / "c.bin", 4000);
    // Names that only look like programs.
    write_bytes(local / "tool" / ".exe", 1);
    write_bytes(local / "tool" / "setup.exe.txt", 1);
    write_bytes(local / "tool" / "notes.dllx", 1);
    write_bytes(local / "tool" / "x" / "exe", 1);

    const auto items = scan_items();
    const FolderItem& tool = item(items, "tool");
    EXPECT_EQ(tool.facts.largest_file, local / "tool" / "x" / "y" / "big.dat");
    EXPECT_EQ(tool.facts.largest_size, 9000u);
    EXPECT_FALSE(tool.facts.holds_programs);

    write_bytes(local / "tool" / "w" / "Helper.Dll", 1);
    fault.set_system_now({fixture_now + 3 * 86400, 0});
    ASSERT_TRUE(system_platform().set_modified(local / "tool", {5000, 0}));
    EXPECT_TRUE(item(scan_items(), "tool").facts.holds_programs);
}

TEST_F(FolderFactsTest, EachFolderKnowsWhatTheScanBeforeFound) {
    write_bytes(local / "grows" / "a.bin", 1000);
    write_bytes(local / "steady" / "b.bin", 900);
    ASSERT_TRUE(system_platform().set_modified(local / "grows", {1000, 0}));
    EXPECT_FALSE(item(scan_items(), "grows").earlier) << "no scan before the first";

    write_bytes(local / "grows" / "more.bin", 4000);
    ASSERT_TRUE(system_platform().set_modified(local / "grows", {2000, 0}));
    fault.set_system_now({fixture_now + 3 * 86400, 0});
    const auto items = scan_items();
    ASSERT_TRUE(item(items, "grows").earlier);
    EXPECT_EQ(*item(items, "grows").earlier, (EarlierSize{1000, static_cast<std::uint64_t>(fixture_now)}));
    EXPECT_EQ(item(items, "grows").size, 5000u);
    EXPECT_EQ(item(items, "steady").earlier->size, 900u);
}

TEST_F(FolderFactsTest, CacheEntriesKeepTheFactsAndOlderFilesStillRead) {
    ScanCache cache;
    cache.entries.push_back({"/a", 10, 1, 2, FolderFacts{7, "/a/big", 9, true}});
    cache.entries.push_back({"/b", 20, 3, 4, std::nullopt});
    const auto text = serialize_scan_cache(cache);
    ASSERT_TRUE(text);
    EXPECT_EQ(parse_scan_cache(*text), cache);
    // A file written before the facts were kept, and one with only some of them.
    const auto old = parse_scan_cache(
        R"({"version":2,"created_at":1,"local_root":"l","roaming_root":"r","entries":[)"
        R"({"path":"/a","size":10,"modified_time":1,"scanned_time":2},)"
        R"({"path":"/b","size":10,"modified_time":1,"scanned_time":2,"allocated":5}]})");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->entries[0].facts);
    EXPECT_FALSE(old->entries[1].facts);
    // A fact given twice, or out of range, spoils the file as any key does.
    EXPECT_FALSE(parse_scan_cache(
        R"({"version":2,"created_at":1,"local_root":"l","roaming_root":"r","entries":[)"
        R"({"path":"/a","size":10,"modified_time":1,"scanned_time":2,"programs":2}]})"));
    EXPECT_FALSE(parse_scan_cache(
        R"({"version":2,"created_at":1,"local_root":"l","roaming_root":"r","entries":[)"
        R"({"path":"/a","size":10,"modified_time":1,"scanned_time":2,"allocated":1,"allocated":2}]})"));
}

}  // namespace
}  // namespace qv::test
