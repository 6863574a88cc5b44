#pragma once
// Shared ground for the relocation tests: the fault platform installed, the
// log and the temporary folder inside a test folder, and small data trees.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/folder.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/roads/staging_folder.h"
#include "support/dir_link.h"
#include "support/log_reader.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"
#include "support/tmpfs_mount.h"

namespace qv::test {

namespace fs = std::filesystem;

constexpr std::int64_t fixed_now = 1700000000;

// A small tree with nested folders and a file bigger than one copy chunk.
inline void make_data_tree(const fs::path& root) {
    write_file(root / "a.txt", "alpha");
    write_file(root / "empty.txt", "");
    write_pattern_file(root / "sub" / "big.bin", 1'500'000, 7);
    write_file(root / "sub" / "deep" / "c.txt", "gamma");
    fs::create_directories(root / "hollow");
}

// Bytes in the regular files below `root`: what a folder's size counts.
inline std::uint64_t file_bytes(const fs::path& root) {
    std::uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) total += e.file_size();
    return total;
}

// The target as this program's own copy of `source`, left by an earlier
// attempt whose link failed: the only kind of existing target a move resumes.
inline void record_own_copy(const fs::path& source, const fs::path& kind_root) {
    ASSERT_TRUE(save_record({.direction = JournalDirection::out, .step = JournalStep::copied, .source = source,
                             .target = kind_root / source.filename(),
                             .staging = StagingFolder(kind_root, source).path(), .backup = {}, .stamp = 0,
                             .renamed = false}));
}

class MoveFixture : public ::testing::Test {
protected:
    MoveFixture() {
        fake.set_local_app_data(home.path());
        fs::create_directories(home / "tmp");
        fake.set_temp_folder(home / "tmp");
        fake.set_system_now(FileTime{fixed_now, 0});
        make_data_tree(reference / "Foo");
    }
    void SetUp() override { close_log_for_tests(); }
    void TearDown() override { close_log_for_tests(); }

    // Log messages without their time stamps.
    // Windows sets no folder times: each copy says so once, which no test of
    // the move's steps is about.
    std::vector<std::string> log_messages() const {
        auto all = test::log_messages(home.path());
#ifdef _WIN32
        std::erase_if(all, [](const std::string& m) { return m.starts_with("folder times refused by the target"); });
#endif
        return all;
    }
    bool logged(const std::string& message) const { return test::logged(home.path(), message); }
    bool logged_starting(const std::string& prefix) const {
        auto all = log_messages();
        return std::any_of(all.begin(), all.end(), [&](const std::string& m) { return m.starts_with(prefix); });
    }

    // Every volume answers with `free` bytes free.
    void report_free(std::uint64_t free) {
        fake.set_volume_info([free](const fs::path&) -> Result<VolumeInfo> {
            return VolumeInfo{free, free * 2, "ext4", "/"};
        });
    }

    // The program's own backups folder, in its data folder beside the cache.
    fs::path backups() const { return home / "kestrun" / "Velmora" / "backups"; }
    static bool is_empty_or_missing(const fs::path& p) { return !fs::exists(p) || fs::is_empty(p); }
    // A source folder with the reference data.
    fs::path make_source(const fs::path& p) const {
        make_data_tree(p);
        return p;
    }
    bool holds_reference(const fs::path& p) const { return same_tree(reference / "Foo", p); }
    static bool links_to(const fs::path& link, const fs::path& target) {
        return is_link(link) && read_link(link) == target;
    }

    TempDir home;       // log and temporary folder
    TempDir reference;  // what the moved data must look like
    TempDir disk;       // the source side (build tree's file system)
    FaultPlatform fake;
    ScopedPlatform scope{fake};
};

// Every event left in the channel.
inline std::vector<WorkerEvent> drain(EventReceiver& rx) {
    std::vector<WorkerEvent> out;
    while (auto e = rx.try_recv()) out.push_back(std::move(*e));
    return out;
}

}  // namespace qv::test
