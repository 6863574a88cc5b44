// quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill] [--verify]
// Relocates one folder as the move thread does, with the size the scan would
// have measured, and reports the road.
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
#include "core/scanner/scan.h"
#include "core/pause.h"
#include "platform/platform.h"

int bench_move(int argc, char** argv) {
    auto args = parse_bench_args(argc, argv, {.paths = 2, .auto_kill = true, .verify = true});
    if (!args) {
        std::fputs("usage: quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill] [--verify]\n", stderr);
        return 2;
    }
    const auto recovered = recover_before_work();

    ProgressCounter progress;
    auto& os = qv::platform();
    // The window moves folders its scan measured; the measuring is done here
    // before the clock starts and reported apart.
    const auto scan_started = os.monotonic_now();
    const std::uint64_t size = qv::folder_size(args->first);
    const std::chrono::duration<double> scan_took = os.monotonic_now() - scan_started;
    const auto started = os.monotonic_now();
    const auto pause = qv::make_pause_flag();
    const qv::CancelFlag cancel;
    const qv::CopySettings copy{
        .events = progress.sender(),
        .pause_flag = pause,
        .worker_count = args->workers,
        .auto_kill = args->auto_kill,
        .cancel = cancel,
        .verify = args->verify ? qv::VerifyCopy::yes : qv::VerifyCopy::no,
        .source_size = size,
    };
    auto road = qv::relocate_folder_reporting(args->first, args->second, copy);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    const std::uint64_t copied = progress.finish();

    nlohmann::json out{
        {"command", "move"},
        {"source", qv::path_text(args->first)},
        {"kind_root", qv::path_text(args->second)},
        {"workers", args->workers},
        {"auto_kill", args->auto_kill},
        {"verify", args->verify},
        {"seconds", took.count()},
        {"scan_seconds", scan_took.count()},
        {"bytes_copied", copied},
        {"recovered", recovered},
    };
    if (!road) return print_outcome(std::move(out), qv::fail(road.error()), "moved");
    out["skipped_specials"] = road->skipped_specials;
    if (!road->backup_kept.empty()) out["backup_kept"] = road->backup_kept;
    return print_outcome(std::move(out), road->road, "moved");
}
