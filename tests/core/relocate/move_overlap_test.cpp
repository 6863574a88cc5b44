#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/folder_overlap.h"
#include "core/relocate/move.h"
#include "move_fixture.h"
#include "support/dir_link.h"
#include "support/move_wrappers.h"

namespace qv::test {

// A target root inside the folder being moved would copy the folder into
// itself until the disk is full; a target that is the folder itself would
// delete it behind its own link. Such items are refused before any copy.
class MoveOverlap : public MoveFixture {
protected:
    Status move(const fs::path& source, const fs::path& kind_root) {
        auto [tx, rx] = make_channel<WorkerEvent>();
        return move_and_link(source, kind_root, tx, make_pause_flag(), 1, AutoKill::no);
    }
};

TEST_F(MoveOverlap, TargetInsideTheSourceIsRefused) {
    auto source = make_source(disk / "Local" / "Foo");
    fs::create_directories(disk / "Local" / "Bar");
    make_dir_link(source / "hollow", disk / "Local" / "Bar" / "into-foo");

    struct Case {
        std::string name;
        fs::path kind_root;
        fs::path inside;  // where the kind root lies in the source
    };
    const std::vector<Case> cases{
        {"kind root below the source", source / "AppData" / "Local", fs::path("AppData") / "Local"},
        {"kind root is the source", source, {}},
        {"kind root through a link into the source", disk / "Local" / "Bar" / "into-foo" / "Local",
         fs::path("hollow") / "Local"},
        {"kind root through .. into the source", disk / "Local" / "Bar" / ".." / "Foo" / "sub", "sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto moved = move(source, c.kind_root);
        ASSERT_FALSE(moved);
        const fs::path shown = (fs::weakly_canonical(source) / c.inside / "Foo").lexically_normal();
        EXPECT_EQ(moved.error().message(),
                  fmt::format("目标路径位于源目录之内或就是源目录本身，已拒绝迁移: {}", path_text(shown)));
    }
    EXPECT_TRUE(holds_reference(source));  // nothing created inside, nothing copied
}

TEST_F(MoveOverlap, TargetThatIsTheSourceItselfIsRefused) {
    // Target root = the folder above "Local": the target is the source.
    auto source = make_source(disk / "Local" / "Foo");
    auto moved = move(source, disk / "Local");
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().message().starts_with("目标路径位于源目录之内或就是源目录本身，已拒绝迁移: "));
    EXPECT_TRUE(holds_reference(source));
}

TEST_F(MoveOverlap, SourceInsideTheTargetIsRefused) {
    auto source = make_source(disk / "Foo" / "Local" / "Foo");
    // The target is disk/Foo, an ancestor of the source; here the message names the source.
    auto moved = move(source, disk.path());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), fmt::format("源目录位于目标路径之内，已拒绝迁移: {}", path_text(source)));
    EXPECT_TRUE(holds_reference(source));
}

TEST_F(MoveOverlap, SourceAlreadyLinkedToItsTargetIsRelinked) {
    auto target = make_source(disk / "T" / "Local" / "Foo");
    fs::create_directories(disk / "Local");
    make_dir_link(target, disk / "Local" / "Foo");

    ASSERT_TRUE(move(disk / "Local" / "Foo", disk / "T" / "Local"));
    EXPECT_TRUE(links_to(disk / "Local" / "Foo", target));
    EXPECT_TRUE(holds_reference(target));
}

TEST_F(MoveOverlap, SiblingsAndUnrelatedPathsDoNotOverlap) {
    make_source(disk / "Local" / "Foo");
    fs::create_directories(disk / "Local" / "Foobar");
    // Foobar begins with the text Foo, so whole path components must be compared.
    EXPECT_FALSE(lies_within(disk / "Local" / "Foobar" / "x", disk / "Local" / "Foo"));
    EXPECT_FALSE(lies_within(disk / "missing" / "deeper", disk / "Local" / "Foo"));
    EXPECT_FALSE(lies_within(disk / "Local", disk / "Local" / "Foo"));
    EXPECT_TRUE(lies_within(disk / "Local" / "Foo" / "sub" / "not-yet", disk / "Local" / "Foo"));
    EXPECT_FALSE(lies_within(disk / "Local", disk / "gone"));
}

}  // namespace qv::test
