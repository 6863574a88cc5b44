// quorvane-bench scan [--threads N]: one scan_large_folders with
// LOCALAPPDATA/APPDATA as set, timed from the call to its return (cache load
// and save included). --threads caps the work pool, to show how the scan
// scales.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <tbb/global_control.h>

#include <nlohmann/json.hpp>

#include "bench_commands.h"
#include "core/events.h"
#include "core/folder.h"
#include "core/scanner/scan.h"

int bench_scan(int argc, char** argv) {
    // The cap holds as long as this object lives, so it is declared out here to cover both the
    // scan and the active_value call below. Left null, it sets no cap.
    std::unique_ptr<tbb::global_control> thread_cap;
    // atoi gives 0 for a word that does not start with a number, so "abc", "0" and "-3" all fall
    // through to the usage text.
    if (argc == 3 && std::string_view(argv[1]) == "--threads" && std::atoi(argv[2]) > 0) {
        thread_cap = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                           static_cast<std::size_t>(std::atoi(argv[2])));
    } else if (argc != 1) {
        std::fputs("usage: quorvane-bench scan [--threads N]\n", stderr);
        return 2;
    }
    // Unbounded, so the scan never blocks on a send even though nothing is received until it has
    // returned.
    auto [sender, receiver] = qv::make_channel<qv::WorkerEvent>();
    const auto start = std::chrono::steady_clock::now();
    auto result = qv::scan_large_folders(sender, nullptr);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().message().c_str());
        return 1;
    }

    std::size_t progress = 0;
    // try_recv, because `sender` is still open here: recv would wait forever once the queue ran
    // dry.
    while (auto event = receiver.try_recv()) {
        if (std::holds_alternative<qv::ScanProgress>(*event)) ++progress;
    }
    auto folders = nlohmann::ordered_json::array();
    for (const auto& item : *result) {
        nlohmann::ordered_json f;
        f["path"] = qv::path_text(item.path);
        f["name"] = item.name;
        f["size"] = item.size;
        f["kind"] = std::string(qv::root_kind_text(item.kind));
        folders.push_back(std::move(f));
    }
    nlohmann::ordered_json out;
    out["seconds"] = seconds.count();
    out["threads"] = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    out["candidates"] = progress;  // one progress message per measured folder
    out["folders"] = std::move(folders);
    // Text that is not valid UTF-8 gets replacement characters here; the default handler would
    // throw.
    std::puts(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    return 0;
}
