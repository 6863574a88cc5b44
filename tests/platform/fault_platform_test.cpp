#include "support/fault_platform.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

TEST(FaultPlatform, NthCallFailsWithTheWindowsError) {
    TempDir d;
    write_file(d / "a", "x");
    FaultPlatform fake;
    ScopedPlatform scope(fake);
    // The rule counts calls from one: the first rename works, the second fails, the third works
    // again.
    fake.fail_nth(Op::rename_entry, 2, ErrorClass::sharing_violation);

    EXPECT_TRUE(platform().rename_entry(d / "a", d / "b"));
    auto second = platform().rename_entry(d / "b", d / "c");
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().os_code(), 32);
    EXPECT_EQ(second.error().error_class(), ErrorClass::sharing_violation);
    EXPECT_TRUE(fs::exists(d / "b"));
    EXPECT_TRUE(platform().rename_entry(d / "b", d / "c"));
    // The failed call counts too: 1 + 1 + 1 = 3.
    EXPECT_EQ(fake.calls(Op::rename_entry), 3);
}

TEST(FaultPlatform, PathRulesAndOpenFilesFail) {
    TempDir d;
    write_file(d / "a", "x");
    write_file(d / "b", "y");
    FaultPlatform fake;
    ScopedPlatform scope(fake);
    fake.fail_path(Op::create_write, d / "b", ErrorClass::access_denied);
    fake.fail_path(Op::file_read, d / "a", ErrorClass::lock_violation);

    auto denied = platform().create_write(d / "b");
    ASSERT_FALSE(denied);
    EXPECT_EQ(denied.error().os_code(), 5);
    // The refused create must come before any truncation, so the old content is still there.
    EXPECT_EQ(test::read_file(d / "b"), "y");

    // Opening succeeds because the rule names file_read; the fault shows at the first read through
    // the handle.
    auto f = platform().open_read(d / "a");
    ASSERT_TRUE(f);
    std::byte buf[4];
    auto r = (*f)->read(buf);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error_class(), ErrorClass::lock_violation);

    fake.clear_faults();
    EXPECT_TRUE(platform().create_write(d / "b"));
}

TEST(FaultPlatform, SleepsAreRecordedNotWaited) {
    FaultPlatform fake;
    ScopedPlatform scope(fake);
    auto start = std::chrono::steady_clock::now();
    platform().sleep(std::chrono::milliseconds(200));
    platform().sleep(std::chrono::milliseconds(300));
    // Real waits would take 500 ms, and even the first alone would reach this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(fake.sleeps(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(200),
                                                                    std::chrono::milliseconds(300)}));
}

TEST(FaultPlatform, ScopedInstallRestoresThePrevious) {
    Platform* before = &platform();
    {
        // Declared before the scope, so it is destroyed after the scope has put the previous
        // platform back.
        FaultPlatform fake;
        ScopedPlatform scope(fake);
        EXPECT_EQ(&platform(), &fake);
    }
    EXPECT_EQ(&platform(), before);
}

}  // namespace qv::test
