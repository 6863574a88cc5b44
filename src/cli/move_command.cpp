// quorvane-cli move NAME_OR_PATH... --to TARGET_ROOT: one run of the
// window's move thread with the window's checks before it.

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/event_pump.h"
#include "cli/folder_lookup.h"
#include "cli/journal_gate.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/full_path.h"
#include "core/relocate/move.h"
#include "core/relocate/target_roots.h"
#include "core/utf8_text.h"
#include "main/state/target_check.h"
#include "platform/console.h"

namespace qv {

namespace {

// The target root as a full path with its kind roots made, or why not.
Result<std::filesystem::path> prepared_root(const std::string& typed, const std::vector<FolderItem>& folders) {
    const auto root = path_from_utf8(typed);
    if (auto refused = target_refusal(check_target(root, folders))) return fail(std::move(*refused));
    auto full = full_path(root);
    if (!full) return fail(full.error());
    std::vector<RootKind> kinds;
    for (const auto& f : folders) kinds.push_back(f.kind);
    if (auto prepared = prepare_target_roots(*full, kinds); !prepared) return fail(prepared.error());
    return full;
}

MoveOptions options_for(const MoveRequest& r, const std::vector<FolderItem>& folders, std::filesystem::path root) {
    MoveOptions o;
    o.target_root = std::move(root);
    o.pause_flag = make_pause_flag();
    o.worker_count = std::max<std::size_t>(r.workers, 1);
    o.auto_kill = r.auto_kill;
    o.verify = r.verify;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        o.items.push_back(MoveItem{i, folders[i]});
        o.total_bytes += folders[i].size;
    }
    return o;
}

std::vector<ViewItem> view_items(const MoveOptions& o) {
    std::vector<ViewItem> items;
    for (const auto& item : o.items)
        items.push_back({item.folder.name, path_text(kind_root_of(o.target_root, item.folder.kind) / item.folder.path.filename())});
    return items;
}

}  // namespace

ExitStatus move_command(const MoveRequest& r) {
    auto roots = read_scan_roots();
    if (!roots) return refuse(roots.error());
    auto notes = pass_journal_gate();
    if (!notes) return refuse(notes.error());
    print_notes(*notes);
    auto folders = find_root_folders(r.folders, *roots);
    if (!folders) return refuse(folders.error());
    auto root = prepared_root(r.target_root, *folders);
    if (!root) return refuse(root.error());

    MoveOptions options = options_for(r, *folders, std::move(*root));
    const std::size_t folder_count = options.items.size();
    ProgressView view(progress_style(), output_columns(), view_items(options), options.total_bytes);
    EventPump pump([&view](const WorkerEvent& e) { view.on_event(e); });
    options.events = pump.sender();
    const CancelFlag cancel = options.cancel_flag;
    cancel_on_interrupt(cancel);
    run_move(std::move(options));
    pump.finish();
    // Ctrl-C: the folder under way went back to how it was, the rest were not started.
    if (cancel->load(std::memory_order_acquire) && view.done() < folder_count) {
        print_error(tr("迁移已取消"));
        return ExitStatus::folder_failed;
    }
    // Every folder refused by the engine's checks: nothing changed, as with ours.
    if (view.failures() == folder_count && view.refusals() == folder_count) return ExitStatus::refused;
    return view.failures() ? ExitStatus::folder_failed : ExitStatus::done;
}

}  // namespace qv
