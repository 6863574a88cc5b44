// A link counts as made once it is read back from the disk, not when the
// command that makes it says so: a link that never appeared (Wine's `mklink`
// exits 0 having made nothing) or one that leads elsewhere ends the move as a
// failure, with the data whole at the old place.

#include <gtest/gtest.h>

#include <functional>

#include "core/relocate/move.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/move_wrappers.h"

namespace qv::test {

namespace {

// Reports every link as made, having made `instead` (or nothing).
class LyingLinks final : public FaultPlatform {
public:
    LyingLinks(Platform& real, std::function<void(const fs::path&)> instead)
        : FaultPlatform(real), instead_(std::move(instead)) {}
    Status create_symlink(const fs::path& link, const fs::path&) override {
        instead_(link);
        return {};
    }
    // Windows links with `cmd /D /C mklink /J LINK TARGET`.
    Result<CommandOutput> run_captured(const std::string& program, const std::vector<std::string>& args) override {
        if (program != "cmd" || args.size() != 6 || args[2] != "mklink") return FaultPlatform::run_captured(program, args);
        instead_(fs::path(args[4]));
        return CommandOutput{};
    }

private:
    std::function<void(const fs::path&)> instead_;
};

}  // namespace

class LinkReadBack : public MoveFixture {
protected:
    TempDir other = TempDir::on_shm();  // another file system: the copying road
};

TEST_F(LinkReadBack, ALinkNotThereOrLeadingElsewhereFailsTheMoveWithTheDataInPlace) {
    const fs::path decoy = disk / "decoy";
    fs::create_directories(decoy);
    const struct {
        const char* name;
        std::function<void(const fs::path&)> instead;
        bool instead_makes_a_link;
    } links[] = {
        {"nothing made", [](const fs::path&) {}, false},
        {"a link elsewhere", [&](const fs::path& link) { make_dir_link(decoy, link); }, true},
    };
    const struct {
        const char* name;
        fs::path base;
    } roads[] = {{"rename", disk / "T"}, {"copy", other / "T"}};

    for (const auto& link : links) {
        if (link.instead_makes_a_link && !can_make_junctions()) continue;  // Debian's Wine makes none
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(link.name) + ", " + road.name);
            LyingLinks lying(fake, link.instead);
            ScopedPlatform scoped(lying);
            const fs::path source = make_source(disk / road.name / link.name / "Foo");
            // Each its own: a failed link keeps its copy recorded as this folder's.
            const fs::path kind_root = road.base / link.name / "Local";
            fs::create_directories(kind_root);

            auto moved = move_and_link(source, kind_root, {}, make_pause_flag(), 1, AutoKill::no);

            ASSERT_FALSE(moved);
            EXPECT_NE(moved.error().message().find("mklink 失败"), std::string::npos) << moved.error().message();
            EXPECT_FALSE(is_link(source));
            EXPECT_TRUE(holds_reference(source));
            EXPECT_TRUE(is_empty_or_missing(backups()));
            EXPECT_TRUE(fs::is_empty(decoy));
            remove_tree(kind_root);
        }
    }
}

}  // namespace qv::test
