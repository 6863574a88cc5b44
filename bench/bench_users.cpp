// quorvane-bench users FOLDER...: who uses each folder, looked up as the
// window's worker does after a scan (one pass over the processes for all of
// them), timed.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_commands.h"
#include "core/folder.h"
#include "core/locks/locks.h"
#include "base/utf8_text.h"

int bench_users(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: quorvane-bench users FOLDER...\n", stderr);
        return 2;
    }
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i < argc; ++i) folders.push_back(qv::path_from_utf8(argv[i]));
    const auto start = std::chrono::steady_clock::now();
    const auto users = qv::find_folder_users(folders);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    auto listed = nlohmann::json::array();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        auto pids = nlohmann::json::array();
        for (const auto& p : users[i]) pids.push_back({{"pid", p.pid}, {"name", p.name}});
        listed.push_back({{"folder", qv::path_text(folders[i])}, {"users", std::move(pids)}});
    }
    nlohmann::json out{{"command", "users"}, {"seconds", seconds.count()}, {"folders", std::move(listed)}};
    std::puts(out.dump().c_str());
    return 0;
}
