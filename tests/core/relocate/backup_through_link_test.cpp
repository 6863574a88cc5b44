#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "core/relocate/links/place_junction.h"
#include "move_fixture.h"

namespace qv::test {
namespace {

// Another user placed a link at one of the names of the program's own data
// folder (a home folder that was once loose), leading to a folder of theirs.
// The backup of a moved folder must not pass through it: it goes beside the
// source instead, and the planted folder never sees the user's data.
TEST_F(MoveFixture, BackupNeverPassesThroughAPlantedLink) {
    for (const fs::path& planted : {home / "kestrun" / "Velmora", home / "kestrun" / "Velmora" / "backups"}) {
        SCOPED_TRACE(planted);
        close_log_for_tests();
        remove_tree(home / "kestrun");
        fs::create_directories(planted.parent_path());
        TempDir theirs;
        make_dir_link(theirs.path(), planted);
        const fs::path source = make_source(disk / "Local" / "Foo");
        TempDir other = TempDir::on_shm();
        const fs::path target = other / "Local" / "Foo";
        fs::create_directories(target.parent_path());
        fs::copy(source, target, fs::copy_options::recursive);

        ASSERT_TRUE(place_junction(source, target, AutoKill::no));

        for (const auto& e : fs::recursive_directory_iterator(theirs.path()))
            EXPECT_EQ(e.path().filename().string().find(".velmora_bak_"), std::string::npos) << e.path();
        EXPECT_TRUE(links_to(source, target));
        EXPECT_TRUE(holds_reference(target));
        EXPECT_TRUE(logged(fmt::format("place_junction backup {} -> {}", path_text(source),
                                       path_text(source.parent_path() / fmt::format("Foo.velmora_bak_{}", fixed_now)))));
        fs::remove(source);
    }
}

}  // namespace
}  // namespace qv::test
