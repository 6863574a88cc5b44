#pragma once
// Shared ground for the copy tests: the fault platform installed, the log in
// a test folder, an event channel, and a sample tree with modes, times,
// links, an empty folder and a file of several chunks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/events.h"
#include "core/log/log.h"
#include "base/pause.h"
#include "platform/platform.h"
#include "support/fs_abilities.h"
#include "support/log_reader.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

inline constexpr std::uint64_t mib = 1 << 20;
inline constexpr FileTime sample_time{1'600'000'000, 123'456'789};

inline std::uint32_t mode_of(const fs::path& p) {
    return static_cast<std::uint32_t>(fs::symlink_status(p).permissions()) & 07777;
}
inline FileTime time_of(const fs::path& p) { return system_platform().read_link_metadata(p)->modified; }
inline void set_time(const fs::path& p, FileTime t) { ASSERT_TRUE(system_platform().set_modified(p, t)); }
inline void set_mode(const fs::path& p, std::uint32_t mode) {
    fs::permissions(p, static_cast<fs::perms>(mode), fs::perm_options::replace);
}

// The sample tree holds links, modes and nanosecond times.
#define QV_NEEDS_SAMPLE_TREE()                                       \
    QV_NEEDS(can_make_symlinks, "symbolic links");                   \
    QV_NEEDS(keeps_posix_modes, "mode bits beyond read-only");       \
    QV_NEEDS(keeps_nanoseconds, "nanosecond times")

// Files, folders and links with everything the copy carries over.
inline void make_sample_tree(const fs::path& root) {
    write_file(root / "a.txt", "alpha");
    set_time(root / "a.txt", sample_time);
    write_file(root / "empty.txt", "");
    write_file(root / "run.sh", "#!/bin/sh\necho hi\n");
    set_mode(root / "run.sh", 0755);
    write_pattern_file(root / "sub" / "big.bin", 2 * mib + mib / 2, 3);
    write_file(root / "sub" / "deep" / "c.txt", "gamma");
    fs::create_directories(root / "hollow");
    write_file(root / "private" / "secret.txt", "s");
    set_mode(root / "private" / "secret.txt", 0600);
    set_mode(root / "private", 0700);
    write_file(root / "sealed" / "inside.txt", "i");
    set_mode(root / "sealed" / "inside.txt", 0444);
    set_mode(root / "sealed", 0555);
    fs::create_symlink("a.txt", root / "link_rel");
    fs::create_symlink("/nowhere/at/all", root / "sub" / "link_dangling");
}

// What the file system kept of a mode or time set on `source`: the value
// itself where it keeps modes and nanoseconds (Windows keeps read-only and 100 ns).
inline std::uint32_t kept_mode(const fs::path& source, std::uint32_t set) {
    return keeps_posix_modes() ? set : mode_of(source);
}
inline FileTime kept_time(const fs::path& source, FileTime set) {
    return keeps_nanoseconds() ? set : time_of(source);
}

// Modes and exact times of every file and folder agree (links excepted).
inline void expect_same_modes_and_times(const fs::path& a, const fs::path& b) {
    for (const auto& e : fs::recursive_directory_iterator(a)) {
        if (e.is_symlink()) continue;
        fs::path other = b / fs::relative(e.path(), a);
        EXPECT_EQ(mode_of(e.path()), mode_of(other)) << other;
        if (e.is_regular_file()) {
            EXPECT_EQ(time_of(e.path()), time_of(other)) << other;
        }
    }
}

class CopyTest : public ::testing::Test {
protected:
    CopyTest() { fake.set_local_app_data(home.path()); }
    void SetUp() override { close_log_for_tests(); }
    void TearDown() override { close_log_for_tests(); }

    std::vector<std::string> log_messages() const { return test::log_messages(home.path()); }
    bool logged(const std::string& message) const { return test::logged(home.path(), message); }
    // The MoveProgress amounts sent so far, in order; other events fail the test.
    std::vector<std::uint64_t> progress() {
        std::vector<std::uint64_t> out;
        while (auto e = channel.second.try_recv()) {
            auto* p = std::get_if<MoveProgress>(&*e);
            EXPECT_NE(p, nullptr);
            if (p) out.push_back(p->bytes);
        }
        return out;
    }
    static std::uint64_t sum(const std::vector<std::uint64_t>& v) {
        std::uint64_t s = 0;
        for (auto x : v) s += x;
        return s;
    }
    int sleeps_of(std::chrono::milliseconds d) const {
        auto all = fake.sleeps();
        return static_cast<int>(std::count(all.begin(), all.end(), d));
    }

    TempDir home;  // log
    TempDir disk;  // sources (the build tree's file system)
    FaultPlatform fake;
    ScopedPlatform scope{fake};
    PauseFlag pause = make_pause_flag();
    std::pair<EventSender, EventReceiver> channel = make_channel<WorkerEvent>();
    EventSender& events = channel.first;
};

}  // namespace qv::test
