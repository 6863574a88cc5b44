/*
 * Runs whole scans over folders built in a temporary tree and checks the listed and smaller
 * folders, the progress and error events, and the cache left on disk. Tests build folders with
 * make, scan through the fixture's run, then compare the flattened items and the cache read back
 * by saved_cache. The fixture's platform supplies the variables and the clock and injects listing
 * errors, so expected values can be written as literals. One test calls scan_large_folders
 * directly, because it needs a channel that is closed before the scan starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/scanner/cache_format.h"
#include "platform/platform.h"
#include "scan_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A first-level folder to create below one root; `bytes` is its total size over all levels.
struct Folder {
    RootKind kind;
    std::string name;
    std::uint64_t bytes;
};

// The parts of a FolderItem that can be written as literals. The path depends on the temporary
// folder, so it is checked separately.
struct Listed {
    RootKind kind;
    std::string name;
    std::uint64_t size;
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Listed;
// a mismatch then prints as kind/name:size.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << root_kind_text(l.kind) << "/" << l.name << ":" << l.size;
}

class ScanDriverTest : public ScanFixture {
protected:
    fs::path root_of(RootKind k) const { return k == RootKind::Local ? local : roaming; }

    // Each folder holds its bytes split over a file at the top and one two
    // levels down, so sizes come from a real walk.
    void make(const std::vector<Folder>& folders) {
        for (const auto& f : folders) {
            const auto top = root_of(f.kind) / f.name;
            fs::create_directories(top);
            // The folder itself already exists at this point, so it is still a candidate, with
            // size 0.
            if (f.bytes == 0) continue;
            write_bytes(top / "top.bin", f.bytes / 2);
            // Subtracting the half instead of halving again keeps odd sizes exact: 5 bytes become
            // 2 at the top and 3 below.
            write_bytes(top / "a" / "b" / "deep.bin", f.bytes - f.bytes / 2);
        }
    }

    static std::vector<Listed> listed(const std::vector<FolderItem>& items) {
        std::vector<Listed> out;
        for (const auto& i : items) out.push_back({i.kind, i.name, i.size});
        return out;
    }

    // Unreadable cache text is recorded as a failure and gives an empty cache. ASSERT_TRUE cannot
    // be used here, since it needs a function that returns void.
    ScanCache saved_cache() {
        auto c = parse_scan_cache(read_file(cache_file()));
        EXPECT_TRUE(c.has_value());
        return c.value_or(ScanCache{});
    }
};

// A root's threshold is a tenth of the sum of its own folders, and a folder must exceed it. Ten
// folders of 100 bytes sum to 1000, so each only equals the threshold of 100 and none is listed.
// Roaming's r1 holds 30 of 31 bytes and is listed, although Local's folders are far larger.
TEST_F(ScanDriverTest, ListsFoldersStrictlyAboveATenthOfTheirRoot) {
    using enum RootKind;
    struct Case {
        const char* what;
        std::vector<Folder> folders;
        std::vector<Listed> expected;
        std::vector<Listed> smaller;  // the rest, for a window that shows every folder
    };
    std::vector<Folder> ten_even;
    std::vector<Listed> ten_listed;
    for (int i = 0; i < 10; ++i) {
        ten_even.push_back({Local, "f" + std::to_string(i), 100});
        ten_listed.push_back({Local, "f" + std::to_string(i), 100});
    }
    const std::vector<Case> cases = {
        {"a single non-empty folder", {{Local, "only", 10}}, {{Local, "only", 10}}, {}},
        {"all folders empty",
         {{Local, "a", 0}, {Local, "b", 0}, {Roaming, "c", 0}},
         {},
         {{Local, "a", 0}, {Local, "b", 0}, {Roaming, "c", 0}}},
        {"ten folders of 100 bytes: none above 100", ten_even, {}, ten_listed},
        {"exactly a tenth is not enough",
         {{Local, "big", 600}, {Local, "mid", 300}, {Local, "tenth", 100}},
         {{Local, "big", 600}, {Local, "mid", 300}},
         {{Local, "tenth", 100}}},
        {"each root has its own threshold",
         {{Local, "l1", 5000}, {Local, "l2", 4000}, {Roaming, "r1", 30}, {Roaming, "r2", 1}},
         {{Local, "l1", 5000}, {Local, "l2", 4000}, {Roaming, "r1", 30}},
         {{Roaming, "r2", 1}}},
        {"equal sizes keep candidate order, Local first",
         {{Roaming, "r", 500}, {Local, "l", 500}},
         {{Local, "l", 500}, {Roaming, "r", 500}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cache of the previous case stays in place and the clock does not move, so a
        // remembered size would be reused for the same path. Folder names therefore must not
        // repeat between cases.
        fs::remove_all(local);
        fs::remove_all(roaming);
        fs::create_directories(local);
        fs::create_directories(roaming);
        make(c.folders);
        auto r = run();
        ASSERT_FALSE(r.events.empty());
        const auto* done = std::get_if<ScanDone>(&r.events.back());
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(listed(done->items), c.expected);
        // Equal sizes come in the order the system lists them.
        auto smaller = listed(done->smaller);
        // Largest first, then kind and name ascending. The size is unsigned, so negating it
        // without the cast would wrap and sort 0 ahead of everything else.
        std::ranges::stable_sort(smaller, {}, [](const Listed& l) { return std::tuple(-static_cast<double>(l.size), l.kind, l.name); });
        EXPECT_EQ(smaller, c.smaller);
        for (const auto& i : done->items) EXPECT_EQ(i.path, root_of(i.kind) / i.name);
    }
}

// The link's target holds 100,000 bytes and the loose file 50,000. If either counted towards
// Local, the threshold would rise far above 100 and "real" would drop out of the list.
TEST_F(ScanDriverTest, LinksAndFilesAtTheFirstLevelAreNotCandidates) {
    QV_NEEDS(can_make_symlinks, "symbolic links");
    make({{RootKind::Local, "real", 100}});
    write_bytes(dir / "elsewhere" / "huge.bin", 100'000);
    fs::create_directory_symlink(dir / "elsewhere", local / "moved_earlier");
    write_bytes(local / "loose_file.bin", 50'000);
    fs::create_directory_symlink(dir / "missing", roaming / "dangling");

    auto r = run();
    ASSERT_EQ(r.progress().size(), 1u);
    EXPECT_EQ(r.progress()[0].current, "real");
    const auto& done = std::get<ScanDone>(r.events.back());
    EXPECT_EQ(listed(done.items), (std::vector<Listed>{{RootKind::Local, "real", 100}}));
    const auto cache = saved_cache();
    ASSERT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(cache.entries[0].path, local / "real");
}

TEST_F(ScanDriverTest, ProgressPerCandidateThenResultsInCandidateOrder) {
    for (int i = 0; i < 12; ++i) make({{RootKind::Local, "l" + std::to_string(i), 100u * (i + 1)}});
    for (int i = 0; i < 5; ++i) make({{RootKind::Roaming, "r" + std::to_string(i), 7}});
    // The order the file system lists them in is the candidate order.
    std::vector<fs::path> order;
    // Local comes before Roaming, as in the scan itself. Both roots hold nothing but folders here,
    // so the plain listing equals the candidate list.
    for (const auto& root : {local, roaming}) {
        const auto listing = platform().list_folder(root).value();
        for (const auto& e : listing) order.push_back(root / e.name);
    }

    auto r = run();
    const auto progress = r.progress();
    ASSERT_EQ(progress.size(), 17u);
    std::vector<std::size_t> done;
    std::multiset<std::string> names;
    for (const auto& p : progress) {
        EXPECT_EQ(p.total, 17u);
        done.push_back(p.done);
        names.insert(p.current);
    }
    // Progress events may arrive in any order. Once sorted, the counts must be exactly 1 to 17,
    // which rules out both a missing and a repeated one.
    std::sort(done.begin(), done.end());
    for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], i + 1);
    EXPECT_EQ(names.count("l11"), 1u);
    EXPECT_EQ(names.count("r4"), 1u);
    // A lower bound, because redraws beyond one per candidate are allowed.
    EXPECT_GE(r.redraws, 17);
    ASSERT_TRUE(std::holds_alternative<ScanDone>(r.events.back()));

    // Every candidate is remembered, large or not, in candidate order.
    const auto cache = saved_cache();
    // Local sums to 7800 bytes, so only l7 to l11 (800 to 1200) pass its threshold of 780, yet all
    // 17 folders must be in the cache.
    ASSERT_EQ(cache.entries.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(cache.entries[i].path, order[i]);
        EXPECT_EQ(cache.entries[i].scanned_time, static_cast<std::uint64_t>(fixture_now));
    }
    // The roots are saved with the entries because a later scan treats the cache as stale once a
    // root has changed.
    EXPECT_EQ(cache.local_root, local.string());
    EXPECT_EQ(cache.roaming_root, roaming.string());
}

TEST_F(ScanDriverTest, NoCandidatesGivesAnEmptyResultAndNoProgress) {
    fs::remove_all(roaming);  // a missing root is skipped silently
    write_bytes(local / "just_a_file", 10);

    auto r = run();
    ASSERT_EQ(r.events.size(), 1u);
    const auto* done = std::get_if<ScanDone>(&r.events[0]);
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->items.empty());
    // A scan that finds nothing still leaves a cache that parses.
    EXPECT_TRUE(saved_cache().entries.empty());
}

TEST_F(ScanDriverTest, UnreadableRootOrSubfolderIsSkippedSilently) {
    make({{RootKind::Local, "a", 1000}, {RootKind::Roaming, "r", 10}});
    fault.fail_path(Op::list_folder, roaming, ErrorClass::access_denied);
    // This is the subfolder in which make puts the second half of the bytes, so 500 of the 1000
    // remain. The Roaming folder is missing from the result because its root cannot be listed.
    fault.fail_path(Op::list_folder, local / "a" / "a", ErrorClass::access_denied);

    // Only what could be read counts: the top file of "a".
    EXPECT_EQ(listed(scan_items()), (std::vector<Listed>{{RootKind::Local, "a", 500}}));
}

TEST_F(ScanDriverTest, MissingOrNonUnicodeRootStopsTheScanBeforeTheCache) {
    struct Case {
        const char* what;
        std::optional<std::string> local_value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"unset, and no XDG or HOME stand-in", std::nullopt, "environment variable not found"},
        {"not UTF-8", std::string("/x/\xFF\x01y\t\"q\"\xC3"),
         "environment variable was not valid unicode: \"/x/\\xFF\\u{1}y\\t\\\"q\\\"\\xC3\""},
    };
    // Known text in the cache file lets the last check tell an untouched file from a rewritten
    // one.
    write_file(cache_file(), "previous");
    make({{RootKind::Roaming, "r", 10}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fault.set_env("LOCALAPPDATA", c.local_value);
        fault.set_env("XDG_DATA_HOME", std::nullopt);
        fault.set_env("HOME", std::nullopt);
        // The platform is shared by both cases and its counts run on, so reads are compared with a
        // starting value.
        const int reads_before = fault.calls(Op::open_read);

        auto r = run();
        ASSERT_EQ(r.events.size(), 1u);
        const auto* error = std::get_if<ScanError>(&r.events[0]);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message, c.expected);
        EXPECT_EQ(fault.calls(Op::open_read), reads_before);
        EXPECT_EQ(fault.calls(Op::create_write), 0);
        EXPECT_EQ(read_file(cache_file()), "previous");
    }
}

// With the receiver closed, every event the scan sends is lost, but it must still return its items
// and save the cache.
TEST_F(ScanDriverTest, ClosedChannelDoesNotStopTheScan) {
    make({{RootKind::Local, "a", 100}});
    auto [sender, receiver] = make_channel<WorkerEvent>();
    receiver.close();
    auto items = scan_large_folders(sender, nullptr);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(listed(*items), (std::vector<Listed>{{RootKind::Local, "a", 100}}));
    EXPECT_EQ(saved_cache().entries.size(), 1u);
}

}  // namespace
}  // namespace qv::test
