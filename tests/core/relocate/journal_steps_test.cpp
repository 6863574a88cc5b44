// The record on the disk at each effect of a real move is the one recovery
// needs to finish or undo it from there: read at the very call that makes
// the effect (the platform sees it), on every road.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/relocate/journal/journal.h"
#include "core/relocate/roads/move_road.h"
#include "move_fixture.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

class JournalSteps : public MoveFixture {
protected:
    fs::path source() const { return disk / "Local" / "Foo"; }

    // "rename:<step>" or "link:<step>" for each rename of the old folder and the link at the old place.
    std::vector<std::string> steps_seen(const fs::path& kind_root) {
        std::vector<std::string> seen;
        const auto step_now = [this]() -> std::string {
            auto r = find_record(source());
            if (!r) return "none";
            std::string step(step_text(r->step));
            if (r->step == JournalStep::backing_up && r->backup.empty()) step += " without its backup";
            if (!r->target_id) step += " without the target's identity";
            return step;
        };
        fake.fail_when(Op::rename_entry, [&](const fs::path& from) -> std::optional<Error> {
            if (from == source()) seen.push_back("rename:" + step_now());
            return std::nullopt;
        });
#ifdef _WIN32
        // The junction is made by the command processor.
        fake.fail_when(Op::run_captured, [&](const fs::path&) -> std::optional<Error> {
            seen.push_back("link:" + step_now());
            return std::nullopt;
        });
#else
        fake.fail_when(Op::create_symlink, [&](const fs::path& link) -> std::optional<Error> {
            if (link == source()) seen.push_back("link:" + step_now());
            return std::nullopt;
        });
#endif
        auto [tx, rx] = make_channel<WorkerEvent>();
        auto moved = relocate_folder(source(), kind_root, tx, make_pause_flag(), 1, AutoKill::no);
        EXPECT_TRUE(moved) << moved.error().message();
        fake.clear_faults();
        return seen;
    }

    TempDir other = TempDir::on_shm();
};

TEST_F(JournalSteps, EachEffectOfAMoveIsPrecededByTheRecordRecoveryNeeds) {
    struct Road {
        std::string name;
        fs::path kind_root;
        bool own_copy_there;  // the incremental road resumes an earlier attempt's copy
        std::vector<std::string> want;
    };
    const std::vector<Road> roads{
        {"rename", disk / "T" / "Local", false, {"rename:renaming", "link:renaming"}},
        {"staged copy", other / "S" / "Local", false, {"rename:renaming", "rename:backing_up", "link:swapping"}},
        {"incremental", other / "I" / "Local", true, {"rename:backing_up", "link:swapping"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        make_source(source());
        if (road.own_copy_there) {
            make_data_tree(road.kind_root / "Foo");
            record_own_copy(source(), road.kind_root);
            auto r = find_record(source());
            ASSERT_TRUE(r);
            r->target_id = folder_identity(road.kind_root / "Foo");
            ASSERT_TRUE(save_record(*r));
        }
        EXPECT_EQ(steps_seen(road.kind_root), road.want);
        EXPECT_TRUE(holds_reference(road.kind_root / "Foo"));
        const auto done = find_record(source());
        ASSERT_TRUE(done);
        EXPECT_EQ(done->step, JournalStep::done);
        EXPECT_TRUE(done->target_id) << "a finished move names its target by identity";
        fs::remove(source());
        remove_record(source());
    }
}

}  // namespace

}  // namespace qv::test
