// quorvane-bench move SRC... KIND_ROOT [--workers N] [--auto-kill] [--verify] [--no-overlap]
// Relocates the folders in one run as the move thread does, in the order
// given, with the sizes the scan would have measured, and reports the road.
// Each folder's entry says when it could be used again (its link stands) and
// when its old copy was gone; with --no-overlap each old copy is deleted
// before the next folder starts, so the two times tell its copy and its
// deletion apart. Interrupted moves of earlier runs are
// finished or rolled back first.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench_args.h"
#include "bench_commands.h"
#include "bench_progress.h"
#include "core/folder.h"
#include "core/locks/locks.h"
#include "core/relocate/roads/folder_run.h"
#include "core/relocate/roads/move_road.h"
#include "core/scanner/scan.h"
#include "base/pause.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct FolderMoved {
    qv::Result<qv::MoveOutcome> outcome;
    Clock::time_point returned_at;
    Clock::time_point usable_at;  // its link stood
};

// Without the overlap a folder's move returns once its old copy is gone; it
// was usable from when that freeing began, told in order by every folder
// whose old copy was deleted (a rename leaves none).
void usable_from_freeing(std::vector<FolderMoved>& moved, const std::vector<Clock::time_point>& began) {
    std::size_t next = 0;
    for (auto& m : moved) {
        if (!m.outcome || m.outcome->road == qv::MoveRoad::rename) continue;
        if (next == began.size()) return;
        m.usable_at = began[next++];
    }
}

// One road for the whole run, or "mixed".
std::string run_road(const std::vector<FolderMoved>& moved) {
    std::string road;
    for (const auto& m : moved) {
        const std::string this_one(qv::road_text(m.outcome->road));
        if (!road.empty() && road != this_one) return "mixed";
        road = this_one;
    }
    return road;
}

nlohmann::json folder_entry(const std::filesystem::path& source, const FolderMoved& moved, std::size_t index,
                            const ProgressCounter& progress, Clock::time_point started) {
    nlohmann::json entry{{"source", qv::path_text(source)}};
    if (!moved.outcome) {
        entry["outcome"] = "failed";
        entry["error"] = moved.outcome.error().message();
        return entry;
    }
    entry["outcome"] = "moved";
    entry["road"] = std::string(qv::road_text(moved.outcome->road));
    entry["skipped_specials"] = moved.outcome->skipped_specials;
    entry["usable_seconds"] = seconds_between(started, moved.usable_at);
    // Without a deleter (or without an old copy: the rename road) it went before the move returned.
    const auto freed = progress.freed().find(index);
    entry["freed_seconds"] = seconds_between(started, freed == progress.freed().end() ? moved.returned_at : freed->second.at);
    std::string kept = qv::chinese_text(moved.outcome->backup_kept);
    if (freed != progress.freed().end() && !freed->second.kept.empty()) kept = freed->second.kept;
    if (!kept.empty()) entry["backup_kept"] = kept;
    return entry;
}

}  // namespace

int bench_move(int argc, char** argv) {
    auto args = parse_bench_args(argc, argv, {.paths = 2, .auto_kill = true, .verify = true, .several = true});
    if (!args) {
        std::fputs("usage: quorvane-bench move SRC... KIND_ROOT [--workers N] [--auto-kill] [--verify] [--no-overlap]\n",
                   stderr);
        return 2;
    }
    const auto recovered = recover_before_work();

    ProgressCounter progress;
    auto& os = qv::platform();
    // The window moves folders its scan measured; the measuring is done here
    // before the clock starts and reported apart.
    const auto scan_started = os.monotonic_now();
    std::vector<std::uint64_t> sizes;
    for (const auto& source : args->sources) sizes.push_back(qv::folder_size(source));
    const std::chrono::duration<double> scan_took = os.monotonic_now() - scan_started;
    const auto started = os.monotonic_now();
    const auto pause = qv::make_pause_flag();
    const qv::CancelFlag cancel;
    std::vector<FolderMoved> moved;
    {
        qv::FolderRun run(progress.sender(), cancel,
                          args->overlap ? qv::FreeOldCopies::behind_the_run : qv::FreeOldCopies::at_once);
        for (std::size_t i = 0; i < args->sources.size(); ++i) {
            const qv::CopySettings copy{
                .events = progress.sender(),
                .pause_flag = pause,
                .worker_count = args->workers,
                .auto_kill = args->auto_kill ? qv::AutoKill::yes : qv::AutoKill::no,
                .cancel = cancel,
                .verify = args->verify ? qv::VerifyCopy::yes : qv::VerifyCopy::no,
                .source_size = sizes[i],
            };
            auto outcome = run.move(i, args->sources[i], args->second, copy);
            const auto now = os.monotonic_now();
            moved.push_back({std::move(outcome), now, now});
        }
        run.finish();
    }
    const std::chrono::duration<double> took = os.monotonic_now() - started;
    const std::uint64_t copied = progress.finish();
    if (!args->overlap) usable_from_freeing(moved, progress.freeing_began());

    nlohmann::json out{
        {"command", "move"},
        {"source", qv::path_text(args->first)},
        {"kind_root", qv::path_text(args->second)},
        {"workers", args->workers},
        {"auto_kill", args->auto_kill},
        {"verify", args->verify},
        {"overlap", args->overlap},
        {"seconds", took.count()},
        {"scan_seconds", scan_took.count()},
        {"bytes_copied", copied},
        {"recovered", recovered},
    };
    nlohmann::json folders = nlohmann::json::array();
    for (std::size_t i = 0; i < moved.size(); ++i)
        folders.push_back(folder_entry(args->sources[i], moved[i], i, progress, started));
    out["folders"] = folders;
    for (const auto& m : moved)
        if (!m.outcome) return print_outcome(std::move(out), qv::fail(m.outcome.error()), "moved");
    std::uint64_t skipped = 0;
    for (const auto& m : moved) skipped += m.outcome->skipped_specials;
    out["skipped_specials"] = skipped;
    if (folders.size() == 1 && folders[0].contains("backup_kept")) out["backup_kept"] = folders[0]["backup_kept"];
    out["outcome"] = "moved";
    out["road"] = run_road(moved);
    std::puts(out.dump().c_str());
    return 0;
}
