// quorvane-bench restore LINK_PATH [--workers N] [--auto-kill]
// Returns a relocated folder to its old place, as the window's "move back"
// does, and reports how the data came back.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>

#include "bench_args.h"
#include "bench_commands.h"
#include "bench_progress.h"
#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/pause.h"
#include "core/relocate/move_back.h"
#include "platform/platform.h"

int bench_restore(int argc, char** argv) {
    auto args = parse_bench_args(argc, argv, {.paths = 1, .auto_kill = true});
    if (!args) {
        std::fputs("usage: quorvane-bench restore LINK_PATH [--workers N] [--auto-kill]\n", stderr);
        return 2;
    }
    const auto recovered = recover_before_work();

    ProgressCounter progress;
    auto& os = qv::platform();
    const auto started = os.monotonic_now();
    const qv::PauseFlag pause = qv::make_pause_flag();
    const qv::CancelFlag cancel = qv::make_cancel_flag();
    const qv::CopySettings copy{progress.sender(), pause, args->workers, args->auto_kill, cancel};
    auto back = qv::move_back(args->first, copy);
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    const std::uint64_t copied = progress.finish();

    nlohmann::json out{
        {"command", "restore"},
        {"link", qv::path_text(args->first)},
        {"workers", args->workers},
        {"seconds", took.count()},
        {"bytes_copied", copied},
        {"recovered", recovered},
    };
    if (!back) return print_outcome(std::move(out), qv::fail(back.error()), "restored");
    if (back->backup_kept.empty()) return print_outcome(std::move(out), back->road, "restored");
    // Home, but not all of the space is free: not the plain answer.
    out["target_kept"] = back->backup_kept;
    const std::string message = fmt::format(fmt::runtime(qv::tr(qv::target_kept_text)),
                                            qv::path_text(args->first.filename()), back->backup_kept);
    out["message"] = message;
    std::fprintf(stderr, "%s\n", message.c_str());
    return print_outcome(std::move(out), back->road, "restored_target_kept");
}
