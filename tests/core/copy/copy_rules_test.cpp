// Which paths are LevelDB lock files.

#include <gtest/gtest.h>

#include "core/copy/copy.h"

namespace qv {
namespace {

// Checks is_leveldb_lock against a table of path strings. Each row pairs a path with the verdict
// expected for it, and the one parameterized test prints the path when the verdict differs. The
// test creates none of these files.
struct LockCase {
    const char* path;
    bool is_lock;
};

class LevelDbLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(LevelDbLockTest, NeedsALockFileBelowALevelDbFolder) {
    EXPECT_EQ(is_leveldb_lock(GetParam().path), GetParam().is_lock) << GetParam().path;
}

// Letter case is ignored in both names, but each must match a whole path component: leveldb2,
// my_leveldb and LOCK.old fail. The order counts as well, so a file named leveldb below a LOCK
// folder is no lock.
INSTANTIATE_TEST_SUITE_P(
    Paths, LevelDbLockTest,
    ::testing::Values(LockCase{"/data/Chrome/Default/Local Storage/leveldb/LOCK", true},
                      LockCase{"/data/app/LevelDB/lock", true},
                      LockCase{"/data/app/LEVELDB/LoCk", true},
                      LockCase{"/data/leveldb/deeper/LOCK", true},  // anywhere above the file
                      LockCase{"/data/app/leveldb/LOCKS", false},
                      LockCase{"/data/app/leveldb/LOCK.old", false},
                      LockCase{"/data/app/leveldb/OCK", false},
                      LockCase{"/data/app/Default/LOCK", false},
                      LockCase{"/data/app/leveldb2/LOCK", false},
                      LockCase{"/data/app/my_leveldb/LOCK", false},
                      LockCase{"/data/app/leveldb", false},
                      LockCase{"/data/LOCK/leveldb", false},
                      LockCase{"/data/app/leveldb/L\xc3\x96" "CK", false},  // not ASCII
                      LockCase{"/data/app/leveldb/\xff\xfe\xfd\xfc", false}));

}  // namespace
}  // namespace qv
