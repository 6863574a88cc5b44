// Which paths are LevelDB lock files.

#include <gtest/gtest.h>

#include "core/copy/copy.h"
#include "support/param_names.h"

namespace qv {
namespace {

// Checks the path rule that picks out LevelDB lock files, one table row per path. A row matches
// when its last component is LOCK and some folder above it is leveldb, both compared whole and
// without regard to ASCII case. The near misses each break one part of that rule, such as a longer
// name, a prefixed folder or the two names in reverse order.
struct LockCase {
    const char* name;
    const char* path;
    bool is_lock;
};

class LevelDbLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LevelDbLockTest, NeedsALockFileBelowALevelDbFolder) {
    EXPECT_EQ(is_leveldb_lock(GetParam().path), GetParam().is_lock) << GetParam().path;
}

// The not_ascii literal is split because the C after \x96 would otherwise be read as another hex
// digit. The not_utf8 name has four bytes, as many as LOCK, so length alone cannot reject it.
INSTANTIATE_TEST_SUITE_P(
    Paths, LevelDbLockTest,
    ::testing::Values(LockCase{"chrome_local_storage", "/data/Chrome/Default/Local Storage/leveldb/LOCK", true},
                      LockCase{"lower_case_file", "/data/app/LevelDB/lock", true},
                      LockCase{"mixed_case_file", "/data/app/LEVELDB/LoCk", true},
                      LockCase{"deeper_below_leveldb", "/data/leveldb/deeper/LOCK", true},  // anywhere above the file
                      LockCase{"plural_name", "/data/app/leveldb/LOCKS", false},
                      LockCase{"old_suffix", "/data/app/leveldb/LOCK.old", false},
                      LockCase{"shorter_name", "/data/app/leveldb/OCK", false},
                      LockCase{"outside_leveldb", "/data/app/Default/LOCK", false},
                      LockCase{"leveldb2_folder", "/data/app/leveldb2/LOCK", false},
                      LockCase{"my_leveldb_folder", "/data/app/my_leveldb/LOCK", false},
                      LockCase{"the_folder_itself", "/data/app/leveldb", false},
                      LockCase{"leveldb_below_a_lock_folder", "/data/LOCK/leveldb", false},
                      LockCase{"not_ascii", "/data/app/leveldb/L\xc3\x96" "CK", false},
                      LockCase{"not_utf8", "/data/app/leveldb/\xff\xfe\xfd\xfc", false}),
    test::NameField{});

}  // namespace
}  // namespace qv
