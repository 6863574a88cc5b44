#pragma once
// A scan environment of its own: both roots, the cache folder and the clock
// live in a temporary folder behind a FaultPlatform.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/events.h"
#include "core/scanner/scan.h"
#include "support/fault_platform.h"
#include "support/fs_abilities.h"
#include "support/temp_dir.h"

namespace qv::test {

// A file of `size` bytes; the content does not matter to the scanner.
inline void write_bytes(const std::filesystem::path& p, std::uint64_t size) {
    write_file(p, std::string(static_cast<std::size_t>(size), 'x'));
}

// A name with no UTF-8 form below `parent`: stray bytes on Linux, a lone
// surrogate on Windows.
inline std::filesystem::path not_unicode(const std::filesystem::path& parent) {
#ifdef _WIN32
    return parent / L"bad\xD800";
#else
    return parent / "bad\xED\xA0\x80";
#endif
}

inline constexpr std::int64_t fixture_now = 1'700'000'000;

class ScanFixture : public ::testing::Test {
protected:
    ScanFixture() {
        fault.set_env("LOCALAPPDATA", local.string());
        fault.set_env("APPDATA", roaming.string());
        fault.set_local_app_data(dir / "data");
        fault.set_system_now({fixture_now, 0});
        std::filesystem::create_directories(local);
        std::filesystem::create_directories(roaming);
    }

    struct Run {
        std::vector<WorkerEvent> events;
        int redraws = 0;

        std::vector<ScanProgress> progress() const {
            std::vector<ScanProgress> out;
            for (const auto& e : events)
                if (const auto* p = std::get_if<ScanProgress>(&e)) out.push_back(*p);
            return out;
        }
    };

    // run_scan as the window starts it; every event it sent, in order.
    Run run() {
        auto [sender, receiver] = make_channel<WorkerEvent>();
        Run out;
        std::atomic<int> redraws{0};
        run_scan(std::move(sender), [&] { ++redraws; });
        while (auto e = receiver.try_recv()) out.events.push_back(std::move(*e));
        out.redraws = redraws;
        return out;
    }

    // The listed folders of a scan that must succeed.
    std::vector<FolderItem> scan_items() {
        auto r = run();
        EXPECT_FALSE(r.events.empty());
        if (r.events.empty()) return {};
        const auto* done = std::get_if<ScanDone>(&r.events.back());
        EXPECT_NE(done, nullptr);
        return done ? done->items : std::vector<FolderItem>{};
    }

    std::filesystem::path cache_file() const {
        return dir / "data" / "kestrun" / "Velmora" / "cache" / "scan_cache.json";
    }

    TempDir dir;
    std::filesystem::path local = dir / "Local";
    std::filesystem::path roaming = dir / "Roaming";
    FaultPlatform fault;
    ScopedPlatform installed{fault};
};

}  // namespace qv::test
