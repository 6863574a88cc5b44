// Loading, trusting and saving the cache file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/scanner/scan_cache.h"
#include "scan_fixture.h"
#include "support/fault_platform.h"
#include "support/fs_abilities.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The fixture also sets the platform's clock to this value. Loading receives the time as an
// argument, while saving takes it from that clock.
constexpr std::uint64_t now = 1'700'000'000;

// Points the platform's local data folder into a temporary folder, so loading and saving work on a
// real file there. The constructor body uses dir and fault, which are already built by then,
// although they are declared at the end of the class.
class ScanCacheTest : public ::testing::Test {
protected:
    ScanCacheTest() {
        fault.set_local_app_data(dir / "data");
        fault.set_system_now({static_cast<std::int64_t>(now), 0});
    }

    // Must spell the same location that the cache code derives from the local data folder. If the
    // two drift apart, loads find no file and the saving tests read the wrong place.
    fs::path file() const { return dir / "data" / "kestrun" / "Velmora" / "cache" / "scan_cache.json"; }

    // Writes the file directly instead of calling save_scan_cache, which would stamp it with the
    // clock; this way a test can choose its age. The roaming root stays "/r", matching what the
    // loads ask for.
    void store(std::uint64_t created_at, const std::string& local_root = "/l",
               const std::vector<CacheEntry>& entries = {{"/l/a", 10, 100, 1}}) {
        ScanCache c;
        c.created_at = created_at;
        c.local_root = local_root;
        c.roaming_root = "/r";
        c.entries = entries;
        write_file(file(), serialize_scan_cache(c).value());
    }

    TempDir dir;
    FaultPlatform fault;
    ScopedPlatform installed{fault};
};

TEST_F(ScanCacheTest, FreshnessNeedsRecentTimeAndTheSameRoots) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::uint64_t created_at;
        std::string stored_local;
        bool fresh;
    };
    // The limit of 600 seconds is inclusive. For the row near the end of time, a plain 64-bit sum
    // of max - 10 and 600 would wrap to 589, far below now, and the cache would look old. Roots
    // are compared as paths, so extra separators do not matter.
    const std::vector<Case> cases = {
        {"saved just now", now, "/l", true},
        {"600 seconds ago", now - 600, "/l", true},
        {"601 seconds ago", now - 601, "/l", false},
        {"in the future", now + 5000, "/l", true},
        {"near the end of time: the sum saturates", max - 10, "/l", true},
        {"same root spelled with extra separators", now, "//l//", true},
        {"another root", now, "/l2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store(c.created_at, c.stored_local);
        const auto sizes = load_scan_cache("/l", "/r", now);
        EXPECT_EQ(sizes.fresh(), c.fresh);
        EXPECT_EQ(sizes.count(), 1u) << "entries are used whether fresh or not";
    }
}

TEST_F(ScanCacheTest, TrustRule) {
    // The same entries are loaded twice and differ only in the saving time; 0 makes the second one
    // far too old. The first result is used after its file has been overwritten, so it must not
    // depend on the file any more.
    store(now, "/l", {{"/l/a", 10, 100, 1}, {"/l/zero", 20, 0, 1}});
    const auto fresh = load_scan_cache("/l", "/r", now);
    store(0, "/l", {{"/l/a", 10, 100, 1}, {"/l/zero", 20, 0, 1}});
    const auto stale = load_scan_cache("/l", "/r", now);
    ASSERT_TRUE(fresh.fresh());
    ASSERT_FALSE(stale.fresh());

    struct Case {
        const CachedSizes* cache;
        const char* path;
        std::uint64_t modified_time;
        std::optional<std::uint64_t> size;
    };
    // A fresh cache answers by path alone: "/l/a" gives 10 even when the modified time is 555
    // instead of the stored 100. A stale one answers only if the times are equal, so 555 gives
    // nothing. A path that was not stored gives nothing in either state.
    const std::vector<Case> cases = {
        {&fresh, "/l/a", 100, 10},   {&fresh, "/l/a", 555, 10},  {&fresh, "/l/b", 100, std::nullopt},
        {&stale, "/l/a", 100, 10},   {&stale, "/l/a", 555, std::nullopt},
        {&stale, "/l//a/", 100, 10},  // compared as paths
        {&stale, "/l/zero", 0, 20},  // unreadable then and now
    };
    for (const auto& c : cases) {
        // The result is reduced to its size so that "no answer" and "wrong size" fail through one
        // comparison.
        const auto got = c.cache->cached_size(c.path, c.modified_time);
        EXPECT_EQ(got ? std::optional(got->size) : std::nullopt, c.size)
            << c.path << " at " << c.modified_time << (c.cache == &fresh ? " fresh" : " stale");
    }
}

TEST_F(ScanCacheTest, LaterDuplicateWins) {
    // The two spellings name one path, and both entries carry the modified time asked for, so the
    // order in the file alone decides that 2 wins over 1.
    store(0, "/l", {{"/l/a", 1, 5, 0}, {"/l//a", 2, 5, 0}});
    EXPECT_EQ(load_scan_cache("/l", "/r", now).cached_size("/l/a", 5)->size, 2u);
}

TEST_F(ScanCacheTest, UnusableFilesGiveNoCache) {
    // The texts carry a recent time and matching roots, so age is not the reason for the refusal.
    // In the wrapping row each size fits 64 bits, but 18446744073709551000 + 1000 exceeds the
    // maximum by 385 and would wrap to 384. The last row is well-formed JSON padded with 9 MiB of
    // spaces, so it is refused for its length.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"version 1", R"({"version":1,"created_at":1700000000,"local_root":"/l","roaming_root":"/r",)"
                      R"("entries":[{"path":"/l/a","size":10,"modified_time":100,"scanned_time":1}]})"},
        {"not UTF-8", "{\"version\":2,\"created_at\":1700000000,\"local_root\":\"/l\",\"roaming_root\":\"/r\","
                      "\"entries\":[],\"x\":\"\xFF\"}"},
        {"cut off by a failed write", R"({"version":2,"created_at":1700000000,"local_root":"/l","roa)"},
        {"negative zero", R"({"version":2,"created_at":1700000000,"local_root":"/l","roaming_root":"/r",)"
                          R"("entries":[{"path":"/l/a","size":-0,"modified_time":100,"scanned_time":1}]})"},
        {"sizes that would wrap a root's total",
         R"({"version":2,"created_at":1700000000,"local_root":"/l","roaming_root":"/r","entries":[)"
         R"({"path":"/l/a","size":18446744073709551000,"modified_time":100,"scanned_time":1},)"
         R"({"path":"/l/b","size":1000,"modified_time":100,"scanned_time":1}]})"},
        {"larger than any scan writes", R"({"version":2,"created_at":1700000000,"local_root":"/l",)"
                                        R"("roaming_root":"/r","entries":[],"pad":")" +
                                            std::string(9u << 20, ' ') + "\"}"},
    };
    for (const auto& [what, text] : cases) {
        write_file(file(), text);
        const auto sizes = load_scan_cache("/l", "/r", now);
        EXPECT_EQ(sizes.count(), 0u) << what;
        EXPECT_FALSE(sizes.fresh()) << what;
    }
    fs::remove(file());
    EXPECT_EQ(load_scan_cache("/l", "/r", now).count(), 0u) << "no file";
    if (can_make_special_files()) {
        // A pipe in its place would block the open, and the scan with it.
        make_pipe(file(), 0600);
        EXPECT_EQ(load_scan_cache("/l", "/r", now).count(), 0u) << "a pipe";
        fs::remove(file());
    }
    // Comes last because the failing folder stays set for the rest of the test.
    fault.set_local_app_data(fail("no local data folder"));
    EXPECT_EQ(load_scan_cache("/l", "/r", now).count(), 0u) << "no cache folder";
}

TEST_F(ScanCacheTest, SaveWritesTheFileWithTheSavingTime) {
    // Moves the clock away from the entry's time. The file must then show 1700000042 as
    // created_at, while scanned_time keeps the 1700000000 handed in.
    fault.set_system_now({static_cast<std::int64_t>(now + 42), 0});
    save_scan_cache("/l", "/r", {{"/l/a", 10, 100, now}});
    EXPECT_EQ(read_file(file()),
              R"({"version":2,"created_at":1700000042,"local_root":"/l","roaming_root":"/r",)"
              R"("entries":[{"path":"/l/a","size":10,"modified_time":100,"scanned_time":1700000000}]})");

    // Replaced whole, no helper files left behind.
    save_scan_cache("/l", "/r", {});
    EXPECT_EQ(read_file(file()),
              R"({"version":2,"created_at":1700000042,"local_root":"/l","roaming_root":"/r","entries":[]})");
    // A single directory entry means that just the cache file itself is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(ScanCacheTest, FailedSaveLeavesThePreviousFile) {
    const std::string previous = "previous content";
    struct Case {
        const char* what;
        std::function<void()> inject;
        std::vector<CacheEntry> entries = {{"/l/a", 1, 1, 1}};
    };
    // The rows break the save at successive points: building the text, writing, creating the new
    // file, and putting it in place of the old one. Rows that give no entries use the valid
    // default, so the injected fault is the sole cause.
    const std::vector<Case> cases = {
        {"a path that is not UTF-8", [] {}, {{"/l/ok", 1, 1, 1}, {not_unicode("/l"), 1, 1, 1}}},
        {"the write fails", [&] { fault.fail_nth(Op::file_write, 1, ErrorClass::sharing_violation); }},
        {"the file cannot be created", [&] { fault.fail_nth(Op::create_write, 1, ErrorClass::access_denied); }},
        {"the new file cannot take its place", [&] { fault.fail_nth(Op::replace_file, 1, ErrorClass::sharing_violation); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file(), previous);
        // Armed after the old content is in place and right before the save, so that the first
        // matching call is the one made by the save.
        c.inject();
        // The save reports nothing back, so the file and its folder are the evidence of what
        // happened.
        save_scan_cache("/l", "/r", c.entries);
        // Cleared at once, so that a fault that was not used up cannot reach the next round.
        fault.clear_faults();
        EXPECT_EQ(read_file(file()), previous);
        EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace qv::test
