#include "core/relocate/move.h"

#include <fmt/format.h>

#include <vector>

#include "core/log/log.h"
#include "core/relocate/failure_text.h"
#include "core/relocate/roads/folder_run.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/checks/target_roots.h"
#include "platform/platform.h"
#include "core/locks/locks.h"

namespace qv {

namespace {

void request_redraw(const MoveOptions& options) {
    if (options.ui) options.ui();
}

bool cancelled(const MoveOptions& options) {
    return options.cancel_flag.is_set();
}

std::vector<RootKind> kinds_of(const std::vector<MoveItem>& items) {
    std::vector<RootKind> kinds;
    kinds.reserve(items.size());
    for (const auto& item : items) kinds.push_back(item.folder.kind);
    return kinds;
}

// False once the window is gone: the run ends there.
bool move_one(MoveOptions& options, FolderRun& run, const MoveItem& item) {
    const auto kind_root = kind_root_of(options.target_root, item.folder.kind);
    const CopySettings copy{
        .events = options.events,
        .pause_flag = options.pause_flag,
        .worker_count = options.worker_count,
        .auto_kill = options.auto_kill,
        .cancel = options.cancel_flag,
        .verify = options.verify ? VerifyCopy::yes : VerifyCopy::no,
        // The scan measured the folder: the room check need not walk it again.
        .source_size = item.folder.size,
    };
    auto moved = run.move(item.index, item.folder.path, kind_root, copy);
    if (moved) return options.events.send(ItemMoved{item.index, moved->skipped_specials, moved->backup_kept});
    Message failed = failure_text(item.folder.name, moved.error());
    return options.events.send(
        MoveError{chinese_text(failed), item.index, moved.error().is(FailureKind::refused), moved.error(),
                  std::move(failed)});
}

// What is moved in keeps the root's access rules: the log says so beside the panel.
void note_open_root(const fs::path& root) {
    if (auto open = platform().lets_others_in(root); open && *open)
        log_line(fmt::format("target root lets other accounts in {}", path_text(root)));
}

}  // namespace

void run_move(MoveOptions options) {
    if (!options.events.send(MoveStarted{options.total_bytes})) return;
    const EndedProcessWatch ended([events = options.events](const LockingProcess& p) mutable {
        (void)events.send(ProgramEnded{p});
    });

    const auto kinds = kinds_of(options.items);
    auto root = full_path(options.target_root);
    if (root) options.target_root = *root;
    if (auto prepared = root ? prepare_target_roots(options.target_root, kinds) : Status(fail(root.error())); !prepared) {
        (void)options.events.send(MoveError{prepared.error().message(), std::nullopt, false, std::nullopt, prepared.error().text()});
        if (!options.events.send(MoveFinished{})) return;
        request_redraw(options);
        return;
    }
    note_open_root(options.target_root);

    FolderRun run(options.events, options.cancel_flag);
    for (std::size_t i = 0; i < options.items.size(); ++i) {
        // The user ended the move: the item under way stopped at its next file
        // and removed its staging copy; the rest are not started.
        if (cancelled(options)) {
            log_line(fmt::format("move cancelled, {} folder(s) not started", options.items.size() - i));
            break;
        }
        if (!move_one(options, run, options.items[i])) return;
    }
    // The run ends when the last old copy is gone.
    run.finish();
    if (!options.events.send(MoveFinished{})) return;
    request_redraw(options);
}

}  // namespace qv
