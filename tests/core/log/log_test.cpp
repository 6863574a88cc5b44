#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/log/log.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace qv {

namespace fs = std::filesystem;
using test::FaultPlatform;
using test::ScopedPlatform;
using test::TempDir;

class Log : public ::testing::Test {
protected:
    Log() { fake.set_local_app_data(dir.path()); }
    void SetUp() override { close_log_for_tests(); }
    void TearDown() override { close_log_for_tests(); }

    fs::path log_folder() const { return dir / "kestrun" / "Velmora" / "cache" / "logs"; }
    std::vector<std::string> lines() const {
        std::istringstream in(test::read_file(log_folder() / "velmora.log"));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    TempDir dir;
    FaultPlatform fake;
    ScopedPlatform scope{fake};
};

TEST_F(Log, LinesCarryTheTimeStampAndEscapeLineFeeds) {
    fake.set_system_now(FileTime{1700000000, 999999999});
    log_line("abc");
    log_line("");
    log_line("one\ntwo\r\nthree");
    EXPECT_EQ(test::read_file(log_folder() / "velmora.log"),
              "[1700000000] abc\n[1700000000] \n[1700000000] one\\ntwo\r\\nthree\n");
}

TEST_F(Log, ClockBefore1970GivesZero) {
    fake.set_system_now(FileTime{-5, 0});
    log_line("x");
    EXPECT_EQ(lines(), std::vector<std::string>{"[0] x"});
}

TEST_F(Log, AppendsAcrossRunsAndNeverTruncates) {
    test::write_file(log_folder() / "velmora.log", "[1] earlier run\n");
    log_line("now");
    auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "[1] earlier run");
    EXPECT_TRUE(l[1].ends_with("] now"));
}

TEST_F(Log, UnwritableFolderLosesLinesUntilItBecomesWritable) {
    // A file where the logs folder belongs: neither the folder nor the log can be made.
    test::write_file(log_folder(), "in the way");
    log_line("lost");
    EXPECT_EQ(test::read_file(log_folder()), "in the way");
    fs::remove(log_folder());
    log_line("kept");
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_TRUE(lines()[0].ends_with("] kept"));
}

TEST_F(Log, NoKnownFolderMeansNoPathAndNoLine) {
    fake.set_local_app_data(fail(Error("environment variable not found")));
    EXPECT_EQ(log_path_text(), "");
    log_line("nowhere");  // returns quietly
    EXPECT_FALSE(fs::exists(log_folder()));
}

TEST_F(Log, PathTextCreatesTheFolderButNotTheFile) {
    EXPECT_EQ(log_path_text(), (log_folder() / "velmora.log").string());
    EXPECT_TRUE(fs::is_directory(log_folder()));
    EXPECT_FALSE(fs::exists(log_folder() / "velmora.log"));
}

TEST_F(Log, ConcurrentWritersProduceWholeLines) {
    constexpr int kThreads = 6, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) log_line("worker " + std::to_string(t) + " line " + std::to_string(i) +
                                                      std::string(200, 'x'));
        });
    for (auto& th : threads) th.join();
    auto l = lines();
    ASSERT_EQ(l.size(), static_cast<std::size_t>(kThreads * kLines));
    std::regex whole(R"(\[\d+\] worker \d line \d+x{200})");
    for (const auto& line : l) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

}  // namespace qv
