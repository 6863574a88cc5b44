#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/relocate/junction.h"
#include "move_fixture.h"
#include "support/scoped_env.h"

namespace qv::test {
namespace {

// The user's temporary folder was once loose, and another user placed
// Velmora there as a link to a folder of theirs. The backup of a moved
// folder must not pass through it: it goes beside the source instead, and
// the planted folder never sees the user's data.
TEST_F(MoveFixture, BackupNeverPassesThroughAPlantedLink) {
    TempDir tmp;
    ScopedEnv tmpdir("TMPDIR", tmp.path());

    const fs::path mine = tmp / ("quorvane-" + std::to_string(::geteuid()));
    fs::create_directory(mine);
    fs::permissions(mine, fs::perms::all);
    TempDir theirs;
    fs::create_directory_symlink(theirs.path(), mine / "Velmora");

    FaultPlatform real_temp;  // the system's own temporary folder
    real_temp.set_local_app_data(home.path());
    real_temp.set_system_now(FileTime{fixed_now, 0});
    ScopedPlatform inner(real_temp);
    const fs::path source = make_source(disk / "Local" / "Foo");
    TempDir other = TempDir::on_shm();
    const fs::path target = other / "Local" / "Foo";
    fs::create_directories(target.parent_path());
    fs::copy(source, target, fs::copy_options::recursive);

    ASSERT_TRUE(place_junction(source, target, false));

    EXPECT_TRUE(fs::is_empty(theirs.path()));
    EXPECT_TRUE(links_to(source, target));
    EXPECT_TRUE(holds_reference(target));
    EXPECT_TRUE(logged_starting("place_junction backup " + path_text(source) + " -> " +
                                path_text(source.parent_path() / "Foo.velmora_bak_")));
}

}  // namespace
}  // namespace qv::test
