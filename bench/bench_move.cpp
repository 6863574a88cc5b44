// quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill]
// Relocates one folder exactly as the move thread does and reports the road.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "bench_commands.h"
#include "core/events.h"
#include "core/folder.h"
#include "core/locks/locks.h"
#include "core/mover/move_road.h"
#include "core/pause.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

struct MoveArgs {
    fs::path source;
    fs::path kind_root;
    std::size_t workers = 1;
    bool auto_kill = false;
};

std::optional<MoveArgs> parse_move_args(int argc, char** argv) {
    MoveArgs args;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--auto-kill") {
            args.auto_kill = true;
        } else if (a == "--workers" && i + 1 < argc) {
            std::string_view n = argv[++i];
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), args.workers);
            if (ec != std::errc() || end != n.data() + n.size()) return std::nullopt;
            if (args.workers == 0) args.workers = 1;
        } else if (positional == 0) {
            args.source = argv[i];
            ++positional;
        } else if (positional == 1) {
            args.kind_root = argv[i];
            ++positional;
        } else {
            return std::nullopt;
        }
    }
    if (positional != 2) return std::nullopt;
    return args;
}

// As the move thread does before each folder.
void terminate_locking_processes(const fs::path& folder) {
    auto pids = qv::find_locking_pids(folder);
    if (!pids) return;
    for (auto pid : *pids) (void)qv::terminate_process(pid);
}

}  // namespace

int bench_move(int argc, char** argv) {
    auto args = parse_move_args(argc, argv);
    if (!args) {
        std::fputs("usage: quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill]\n", stderr);
        return 2;
    }

    auto [tx, rx] = qv::make_channel<qv::WorkerEvent>();
    std::uint64_t copied = 0;
    std::thread counter([&copied, rx = std::move(rx)]() mutable {
        while (auto e = rx.recv())
            if (auto* p = std::get_if<qv::MoveProgress>(&*e)) copied += p->bytes;
    });

    auto& os = qv::platform();
    const auto started = os.monotonic_now();
    if (args->auto_kill) terminate_locking_processes(args->source);
    auto road = qv::relocate_folder(args->source, args->kind_root, tx, qv::make_pause_flag(), args->workers,
                                    args->auto_kill);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    tx.close();
    counter.join();

    nlohmann::json out{
        {"command", "move"},
        {"source", qv::path_text(args->source)},
        {"kind_root", qv::path_text(args->kind_root)},
        {"workers", args->workers},
        {"auto_kill", args->auto_kill},
        {"seconds", took.count()},
        {"bytes_copied", copied},
        {"outcome", road ? "moved" : "failed"},
        {"road", road ? std::string(qv::road_text(*road)) : std::string()},
    };
    if (!road) out["error"] = road.error().message();
    std::puts(out.dump().c_str());
    if (!road) {
        std::fprintf(stderr, "%s\n", road.error().message().c_str());
        return 1;
    }
    return 0;
}
