// quorvane-cli move NAME_OR_PATH... --to TARGET_ROOT: one run of the
// window's move thread with the window's checks before it.

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "console/event_pump.h"
#include "cli/folder_lookup.h"
#include "cli/interrupts.h"
#include "cli/journal_gate.h"
#include "cli/output.h"
#include "cli/run_report.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/checks/known_folders.h"
#include "core/relocate/move.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/checks/target_roots.h"
#include "base/utf8_text.h"
#include "core/relocate/checks/check_texts.h"
#include "core/relocate/checks/target_check.h"
#include "platform/console.h"
#include "core/relocate/roads/relocate_folder.h"

namespace qv {

namespace {

// The target root as a full path (its kind roots made unless `make` is false), or why not.
Result<std::filesystem::path> prepared_root(const std::string& typed, const std::vector<FolderItem>& folders,
                                            bool make) {
    const auto root = path_from_utf8(typed);
    // The checks come before full_path and before any directory is made, so a refused target is
    // left as it was.
    const TargetReport report = check_target(root, folders);
    if (auto refused = target_refusal(report)) return fail(std::move(*refused));
    // The window shows it beside the target; here it is told once, before the move.
    if (report.open_to_others) print_error(tr(check_text::target_open_to_others));
    auto full = full_path(root);
    QV_TRY(full);
    // One entry per folder, so a kind repeats when two folders share a root.
    std::vector<RootKind> kinds;
    for (const auto& f : folders) kinds.push_back(f.kind);
    // A dry run leaves here with the same full path, the kind roots not made.
    if (!make) return full;
    QV_TRY(prepare_target_roots(*full, kinds));
    return full;
}

// A folder the scan marks with a caution moves only when the user said --yes.
Status refuse_cautioned(const std::vector<FolderItem>& folders, bool yes) {
    if (yes) return {};
    for (const auto& f : folders) {
        // Only `warned` stops the run here; any other risk passes this check. The first warned
        // folder refuses the whole command, and its name and reason go into the message.
        const auto verdict = folder_verdict(f.path, f.kind, f.facts.holds_programs);
        if (verdict.risk == FolderRisk::warned)
            return fail(say("{}: {}。确认要迁移时请加 --yes", {f.name, verdict.reason}));
    }
    return {};
}

// Gives each folder its position as index. RunReport's rows and ProgressView's items are built
// from o.items in the same order, so an event's index names the same folder in all three; a change
// that skips or sorts items must keep them in step.
MoveOptions options_for(const MoveRequest& r, const std::vector<FolderItem>& folders, std::filesystem::path root) {
    MoveOptions o;
    o.target_root = std::move(root);
    o.pause_flag = make_pause_flag();
    // Zero workers becomes one.
    o.worker_count = std::max<std::size_t>(r.workers, 1);
    o.auto_kill = r.auto_kill ? AutoKill::yes : AutoKill::no;
    o.verify = r.verify;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        o.items.push_back(MoveItem{i, folders[i]});
        // The sum is what the progress view measures its percentage against.
        o.total_bytes += folders[i].size;
    }
    return o;
}

// Kind root plus the last name of the old path. The progress lines, the report and the dry run all
// ask here, so they name the same place.
std::filesystem::path target_of(const MoveOptions& o, const MoveItem& item) {
    return kind_root_of(o.target_root, item.folder.kind) / item.folder.path.filename();
}

std::vector<ViewItem> view_items(const MoveOptions& o) {
    std::vector<ViewItem> items;
    for (const auto& item : o.items) items.push_back({item.folder.name, path_text(target_of(o, item))});
    return items;
}

std::vector<FolderOutcome> outcomes_of(const MoveOptions& o) {
    std::vector<FolderOutcome> out;
    for (const auto& item : o.items) out.push_back({item.folder.name, item.folder.path, target_of(o, item)});
    return out;
}

// Told once the run is over, the JSON document being the only standard output.
ExitStatus finish(const MoveRequest& r, const RunReport& report, ExitStatus status) {
    if (r.json) print_json(report.json(status));
    return status;
}

// For failures that come before there is a RunReport: the message goes to standard error, and with
// --json a failure document still goes to standard output. The status is `refused` unless the
// caller says otherwise.
ExitStatus refuse_move(const MoveRequest& r, const Error& e, ExitStatus status = ExitStatus::refused) {
    print_error(render(e.text(), current_language()));
    if (r.json) print_json(failure_json("move", status, e));
    return status;
}

// Each folder through the engine's checks; nothing is written.
ExitStatus dry_run(const MoveRequest& r, const MoveOptions& o) {
    RunReport report("move", outcomes_of(o));
    const CancelFlag cancel = make_cancel_flag();
    bool refused = false;
    for (const auto& item : o.items) {
        const CopySettings copy{.events = o.events, .pause_flag = o.pause_flag, .worker_count = o.worker_count,
                                .auto_kill = o.auto_kill, .cancel = cancel, .source_size = item.folder.size};
        const auto target = target_of(o, item);
        // The check is given the kind root, not the folder's own target below it.
        if (auto checked = check_relocation(item.folder.path, kind_root_of(o.target_root, item.folder.kind), copy);
            !checked) {
            // A refusal does not end the loop: with the second of three folders refused, all three
            // are still checked and reported, and the command ends as refused.
            refused = true;
            report.set(item.index, Outcome::refused, checked.error());
            print_error(render(checked.error().text(), current_language()));
            continue;
        }
        report.set(item.index, Outcome::checked);
        if (!r.json && !quiet())
            print_line(shown(say("将迁移: {} → {}（{}）",
                                 {item.folder.name, path_text(target), format_size_iec(item.folder.size)})));
    }
    return finish(r, report, refused ? ExitStatus::refused : ExitStatus::done);
}

}  // namespace

// Each step needs the one before it, and a failure returns at once through refuse_move, so
// run_move is reached only when all of them passed. The dry run parts from the real one after the
// options are built.
ExitStatus move_command(const MoveRequest& r) {
    // Comes first, so a signal during the recovery or the measuring already sets the flag that
    // run_move is given later.
    const CancelFlag signals = stop_on_signals();
    auto roots = read_scan_roots();
    if (!roots) return refuse_move(r, roots.error(), ExitStatus::could_not_run);
    // Recovery may put folders back or finish their move, so it has to come before the lookup that
    // finds and measures them.
    auto notes = pass_journal_gate();
    if (!notes) return refuse_move(r, notes.error());
    print_notes(*notes);
    auto folders = find_root_folders(r.folders, *roots);
    if (!folders) return refuse_move(r, folders.error());
    if (auto cautioned = refuse_cautioned(*folders, r.yes); !cautioned) return refuse_move(r, cautioned.error());
    auto root = prepared_root(r.target_root, *folders, !r.dry_run);
    if (!root) return refuse_move(r, root.error());

    MoveOptions options = options_for(r, *folders, std::move(*root));
    if (r.dry_run) return dry_run(r, options);
    RunReport report("move", outcomes_of(options));
    // With --json the view prints nothing on standard output, which belongs to the document. The
    // items and the total are read here, before `options` is moved away.
    ProgressView view(r.json ? ProgressStyle::none : progress_style(), output_columns(), view_items(options),
                      options.total_bytes);
    // The handler holds view and report by reference. The pump is declared after them and so
    // destroyed before them; keep that order.
    EventPump pump([&view, &report](const WorkerEvent& e) {
        view.on_event(e);
        report.on_event(e);
    });
    options.events = pump.sender();
    options.cancel_flag = signals;
    // `options` is spent after this call; what is needed later lives in report and signals.
    run_move(std::move(options));
    // The report's status rests on the events that reached it, so the pump is finished before the
    // status is read.
    pump.finish();
    const ExitStatus status = report.status(signalled(signals));
    // The folder under way went back to how it was (or was finished), the rest were not started.
    if (status == ExitStatus::interrupted) print_error(tr(cli_text::interrupted));
    return finish(r, report, status);
}

}  // namespace qv
