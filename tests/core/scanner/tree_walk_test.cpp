/*
 * Tests the two parts of the folder walk: ListingSlots, which sets how many listings may run at
 * once, and walk_trees, which totals many trees and reports each through a callback. The first is
 * fed made-up sequences of waits, without threads or files. The second walks real files under
 * several slot settings and is compared with totals added up while the files are written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/scanner/listing_slots.h"
#include "core/scanner/tree_walk.h"
#include "scan_fixture.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The walk widens while listings wait and narrows after a calm run.
TEST(ListingSlotsTest, WidensOnAWaitAndNarrowsOnlyAfterACalmRun) {
    struct Case {
        const char* what;
        // One element per finished listing, in order; true means that it had to wait.
        std::vector<bool> waits;
        std::size_t limit;
    };
    const std::size_t calm = ListingSlots::calm_run;
    // The limit starts at 2, goes to 8 on a wait and falls back after calm_run listings in a row
    // without one. The vectors include the wait itself, so size calm leaves a run one short and
    // calm + 1 completes it. In the last case the second wait sits at index calm, so a total of 2
    // * calm is again one short.
    const std::vector<Case> cases = {
        {"warm from the start", std::vector<bool>(3 * calm, false), 2},
        {"one wait", {true}, 8},
        {"calm run one short", [&] {
             std::vector<bool> w{true};
             w.resize(calm, false);
             return w;
         }(),
         8},
        {"a full calm run", [&] {
             std::vector<bool> w{true};
             w.resize(calm + 1, false);
             return w;
         }(),
         2},
        {"a wait restarts the run", [&] {
             std::vector<bool> w{true};
             w.resize(calm, false);
             w.push_back(true);
             w.resize(2 * calm, false);
             return w;
         }(),
         8},
    };
    for (const auto& c : cases) {
        ListingSlots slots(2, 8);
        for (bool waited : c.waits) slots.after_listing(waited);
        EXPECT_EQ(slots.limit(), c.limit) << c.what;
    }
    EXPECT_EQ(ListingSlots(4, 2).io_limit(), 4u) << "never fewer in flight than processors";
}

// Many trees walked at once by one pool: each reports its own sum, largest
// file and program mark, once, however many listings are in flight.
TEST(TreeWalkTest, EachTreeIsReportedOnceWithItsOwnTotals) {
    struct Seen {
        std::uint64_t bytes;
        fs::path largest;
        bool programs;
        bool operator==(const Seen&) const = default;
    };
    TempDir dir;
    std::vector<fs::path> trees;
    std::vector<Seen> expected;
    for (int t = 0; t < 12; ++t) {
        const auto top = dir / ("t" + std::to_string(t));
        std::uint64_t sum = 0;
        // Tree t gets t + 1 subfolders. For t = 1 the files add up to (100 + 1) + (101 + 1) = 203
        // bytes, and the program file below makes it 204.
        for (int i = 0; i <= t; ++i) {
            const auto sub = top / ("s" + std::to_string(i)) / "below";
            write_bytes(sub / "f", static_cast<std::uint64_t>(100 * t + i));
            write_bytes(top / ("f" + std::to_string(i)), 1);
            sum += static_cast<std::uint64_t>(100 * t + i) + 1;
        }
        // Odd trees get a program file below the top level with an upper-case extension, so the
        // mark must come from the whole tree and ignore letter case.
        if (t % 2 == 1) {
            write_bytes(top / "s0" / "Tool.DLL", 1);
            ++sum;
        }
        trees.push_back(top);
        // The last, deepest-numbered subfolder holds the largest (t0: only its 1-byte file has bytes).
        const auto largest = t == 0 ? top / "f0" : top / ("s" + std::to_string(t)) / "below" / "f";
        expected.push_back({sum, largest, t % 2 == 1});
    }
    // A tree may also be a single file, which is then its own largest, or a missing path, which is
    // still reported, with empty totals.
    write_bytes(dir / "plain.exe", 55);
    trees.push_back(dir / "plain.exe");
    expected.push_back({55, dir / "plain.exe", true});
    trees.push_back(dir / "missing");
    expected.push_back({0, {}, false});

    for (const auto& [cpu, io] : {std::pair<std::size_t, std::size_t>{1, 1}, {2, 8}, {8, 8}}) {
        std::mutex m;
        std::map<std::size_t, std::vector<Seen>> reported;
        walk_trees(trees, ListingSlots(cpu, io), [&](std::size_t i, const TreeTotals& totals) {
            // Reports may come from several pool threads at once, so the map needs the lock.
            // Appending to a vector makes a second report for the same tree visible instead of
            // overwriting the first.
            std::lock_guard lock(m);
            reported[i].push_back({totals.bytes, totals.largest_file, totals.holds_programs});
        });
        // The map is read without the lock from here on, which relies on walk_trees returning only
        // after its last report.
        ASSERT_EQ(reported.size(), trees.size()) << cpu << "/" << io;
        for (std::size_t i = 0; i < trees.size(); ++i) {
            ASSERT_EQ(reported[i].size(), 1u) << trees[i] << " " << cpu << "/" << io;
            EXPECT_EQ(reported[i][0], expected[i]) << trees[i] << " " << cpu << "/" << io << ": "
                                                   << reported[i][0].bytes << " " << reported[i][0].largest;
        }
    }
}

}  // namespace
}  // namespace qv::test
