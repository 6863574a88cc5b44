// quorvane-bench copy SRC DST [--workers N]
// Copies a tree exactly as the staged road does and reports time and volume.

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench_args.h"
#include "bench_commands.h"
#include "core/events.h"
#include "core/folder.h"
#include "core/copy/copy.h"
#include "base/pause.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Regular files below `folder`, links not followed (what the copy copies).
// Listed by type alone: counting must not add calls to the copy's figure.
std::uint64_t count_files(qv::Folder& folder) {
    auto listing = folder.list_types();
    if (!listing) return 0;
    std::uint64_t n = 0;
    for (const auto& entry : *listing) {
        if (!entry.type) continue;
        if (*entry.type == qv::EntryType::file) ++n;
        else if (*entry.type == qv::EntryType::directory) {
            if (auto sub = folder.open_folder(entry.name)) n += count_files(**sub);
        }
    }
    return n;
}

std::uint64_t count_files(const fs::path& folder) {
    auto top = qv::platform().open_folder(folder);
    return top ? count_files(**top) : 0;
}

}  // namespace

int bench_copy(int argc, char** argv) {
    auto args = parse_bench_args(argc, argv, {});
    if (!args) {
        std::fputs("usage: quorvane-bench copy SRC DST [--workers N]\n", stderr);
        return 2;
    }
    const std::uint64_t files = count_files(args->first);

    // Drained the way the window does it: everything waiting, once per frame.
    auto [tx, rx] = qv::make_channel<qv::WorkerEvent>();
    std::uint64_t bytes = 0;
    std::atomic<bool> done{false};
    std::thread counter([&bytes, &done, rx = std::move(rx)]() mutable {
        for (bool last = false; !last;) {
            last = done.load();
            while (auto e = rx.try_recv())
                if (auto* p = std::get_if<qv::MoveProgress>(&*e)) bytes += p->bytes;
            if (!last) qv::platform().sleep(std::chrono::milliseconds(16));
        }
    });

    auto& os = qv::platform();
    const auto started = os.monotonic_now();
    auto copied = qv::copy_dir_all_reporting(args->first, args->second, tx, qv::make_pause_flag(), args->workers);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    done = true;
    counter.join();

    nlohmann::ordered_json out{
        {"command", "copy"},
        {"source", qv::path_text(args->first)},
        {"destination", qv::path_text(args->second)},
        {"workers", args->workers},
        {"seconds", took.count()},
        {"bytes", bytes},
        {"files", files},
        {"outcome", copied ? "copied" : "failed"},
    };
    if (copied) out["skipped_specials"] = copied->skipped_specials;
    if (!copied) out["error"] = copied.error().message();
    std::puts(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    if (!copied) {
        std::fprintf(stderr, "%s\n", copied.error().message().c_str());
        return 1;
    }
    return 0;
}
