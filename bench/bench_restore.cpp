// quorvane-bench restore LINK_PATH [--workers N] [--auto-kill]
// Returns a relocated folder to its old place, as the window's "move back"
// does, and reports how the data came back.

#include <nlohmann/json.hpp>

#include <cstdio>

#include "bench_args.h"
#include "bench_commands.h"
#include "bench_progress.h"
#include "core/folder.h"
#include "core/pause.h"
#include "core/relocate/move_back.h"
#include "platform/platform.h"

int bench_restore(int argc, char** argv) {
    // One path is taken, so args->second stays empty.
    auto args = parse_bench_args(argc, argv, {.paths = 1, .auto_kill = true});
    if (!args) {
        std::fputs("usage: quorvane-bench restore LINK_PATH [--workers N] [--auto-kill]\n", stderr);
        return 2;
    }
    // Done before the clock starts, so finishing older moves does not count in `seconds`.
    const auto recovered = recover_before_work();

    ProgressCounter progress;
    auto& os = qv::platform();
    const auto started = os.monotonic_now();
    const qv::PauseFlag pause = qv::make_pause_flag();
    const qv::CancelFlag cancel = qv::make_cancel_flag();
    // Filled by position, so the order must match the fields of CopySettings; those after `cancel`
    // keep their defaults.
    const qv::CopySettings copy{progress.sender(), pause, args->workers, args->auto_kill, cancel};
    auto road = qv::move_back(args->first, copy);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    // Called after the time is taken, so waiting for the last events is not measured. The total
    // must be read this way, since the counting thread may still be adding until it is joined.
    const std::uint64_t copied = progress.finish();

    nlohmann::json out{
        {"command", "restore"},
        {"link", qv::path_text(args->first)},
        {"workers", args->workers},
        {"seconds", took.count()},
        {"bytes_copied", copied},
        {"recovered", recovered},
    };
    return print_outcome(std::move(out), road, "restored");
}
