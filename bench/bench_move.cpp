// quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill]
// Relocates one folder exactly as the move thread does and reports the road.
// Interrupted moves of earlier runs are finished or rolled back first.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench_args.h"
#include "bench_commands.h"
#include "bench_progress.h"
#include "core/folder.h"
#include "core/locks/locks.h"
#include "core/relocate/move_road.h"
#include "core/pause.h"
#include "platform/platform.h"

int bench_move(int argc, char** argv) {
    auto args = parse_bench_args(argc, argv, true);
    if (!args) {
        std::fputs("usage: quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill]\n", stderr);
        return 2;
    }
    const auto recovered = recover_before_work();

    ProgressCounter progress;
    auto& os = qv::platform();
    const auto started = os.monotonic_now();
    // As the move thread does before each folder.
    if (args->auto_kill) qv::terminate_locking_processes(args->first);
    auto road = qv::relocate_folder(args->first, args->second, progress.sender(), qv::make_pause_flag(),
                                    args->workers, args->auto_kill);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    const std::uint64_t copied = progress.finish();

    nlohmann::json out{
        {"command", "move"},
        {"source", qv::path_text(args->first)},
        {"kind_root", qv::path_text(args->second)},
        {"workers", args->workers},
        {"auto_kill", args->auto_kill},
        {"seconds", took.count()},
        {"bytes_copied", copied},
        {"recovered", recovered},
    };
    return print_outcome(std::move(out), road, "moved");
}
