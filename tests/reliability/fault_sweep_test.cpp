// Every platform call of a move, failed in turn with each class of error:
// nothing may be lost, and a failure is never reported as success.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <map>

#include "core/relocate/roads/move_road.h"
#include "core/relocate/move_fixture.h"
#include "move_sandbox.h"

namespace qv::test {

namespace {

struct ErrorKind {
    const char* name;
    Error error;
};

// What a Linux machine answers; sharing and device errors carry their class.
std::vector<ErrorKind> error_kinds() {
    return {
        {"not found", Error::os(ENOENT, ErrorClass::other, "No such file or directory (os error 2)")},
        {"access denied", Error::os(EACCES, ErrorClass::access_denied, "Permission denied (os error 13)")},
        {"sharing violation", Error::os(EBUSY, ErrorClass::sharing_violation, "Device or resource busy (os error 16)")},
        {"not same device", Error::os(EXDEV, ErrorClass::not_same_device, "Invalid cross-device link (os error 18)")},
        {"disk full", Error::os(ENOSPC, ErrorClass::other, "No space left on device (os error 28)")},
        {"name too long", Error::os(ENAMETOOLONG, ErrorClass::other, "File name too long (os error 36)")},
    };
}

// The calls a move makes; process and program-file calls are not reached.
constexpr Op swept_ops[] = {
    Op::read_metadata, Op::read_link_metadata, Op::list_folder, Op::read_link, Op::rename_entry,
    Op::replace_file, Op::make_folder_tree, Op::make_folder, Op::set_permissions, Op::delete_tree,
    Op::remove_link, Op::remove_file, Op::remove_folder, Op::create_symlink, Op::open_read,
    Op::create_write, Op::set_modified, Op::temp_folder, Op::open_folder, Op::flush_file_system,
    Op::mounts_within, Op::file_read, Op::file_write, Op::file_set_modified,
    Op::save_private_file,  // the journal's record before each step
};

// Small enough that sweeping every call of every kind stays quick, with a
// file of several copy chunks, nested folders, an empty file and folder.
void make_sweep_tree(const fs::path& root) {
    write_file(root / "a.txt", "alpha");
    write_file(root / "empty.txt", "");
    write_pattern_file(root / "sub" / "chunks.bin", 200'000, 7);
    write_file(root / "sub" / "deep" / "c.txt", "gamma");
    fs::create_directories(root / "hollow");
}

class FaultSweep : public MoveFixture, public ::testing::WithParamInterface<MoveRoad> {
protected:
    // Calls of each operation in a move that nothing disturbs.
    std::map<Op, int> clean_run(MoveRoad road) {
        std::map<Op, int> before;
        for (Op op : swept_ops) before[op] = fake.calls(op);
        MoveSandbox box(fake, road, "Sweep", make_sweep_tree);
        auto moved = box.move();
        EXPECT_TRUE(moved) << (moved ? "" : moved.error().message());
        if (moved) {
            EXPECT_EQ(*moved, road);
        }
        std::map<Op, int> made;
        for (Op op : swept_ops) made[op] = fake.calls(op) - before[op];
        return made;
    }

    // One move with the nth call of `op` failing; returns what went wrong.
    std::vector<std::string> faulted_run(MoveRoad road, Op op, int nth, const Error& error) {
        MoveSandbox box(fake, road, "Sweep", make_sweep_tree);
        fake.fail_nth(op, nth, error);
        auto moved = box.move();
        fake.clear_faults();
        auto places = box.places();
        // A backup that could not be deleted after the link stood is a
        // success with a log line naming it.
        if (moved) std::erase_if(places.away, [&](const fs::path& a) { return box.backup_kept_in_log(a); });
        std::vector<std::string> problems;
        for (auto& f : lost_files(reference / "Sweep", places)) problems.push_back("lost " + f);
        if (moved) {
            for (auto& p : unfinished(reference / "Sweep", places)) problems.push_back("reported success, but " + p);
        } else if (moved.error().message().empty()) {
            problems.push_back("failed without a message");
        }
        ++injected;
        return problems;
    }

    void SetUp() override {
        MoveFixture::SetUp();
        make_sweep_tree(reference / "Sweep");
    }

    int injected = 0;
};

TEST_P(FaultSweep, EveryCallFailedWithEveryErrorLosesNothingAndNeverReportsFailureAsSuccess) {
    const MoveRoad road = GetParam();
    const auto counts = clean_run(road);
    int calls = 0;
    for (const auto& [op, count] : counts) calls += count;
    for (const auto& kind : error_kinds()) {
        for (const auto& [op, count] : counts) {
            for (int nth = 1; nth <= count; ++nth) {
                for (const auto& problem : faulted_run(road, op, nth, kind.error))
                    ADD_FAILURE() << fmt::format("road {}, call {} of op {} fails with {}: {}", road_text(road), nth,
                                                 static_cast<int>(op), kind.name, problem);
            }
        }
    }
    RecordProperty("faults_injected", injected);
    std::printf("road %s: %d calls, faults injected: %d\n", std::string(road_text(road)).c_str(), calls, injected);
    EXPECT_GT(injected, 100);
}

INSTANTIATE_TEST_SUITE_P(Roads, FaultSweep,
                         ::testing::Values(MoveRoad::rename, MoveRoad::staged_copy, MoveRoad::incremental),
                         [](const auto& info) { return std::string(road_text(info.param)); });

}  // namespace

}  // namespace qv::test
