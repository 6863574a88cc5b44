// quorvane-cli list | back NAME... | repair NAME...: the window's Relocated
// folders section from the command line.

#include <fmt/format.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "console/event_pump.h"
#include "cli/folder_lookup.h"
#include "cli/interrupts.h"
#include "cli/journal_gate.h"
#include "cli/json_document.h"
#include "cli/run_report.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/failure_text.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/move_back/move_back.h"

namespace qv {

namespace {

// "backup" is left out when the folder has none rather than set to null. The note is filled for a
// healthy folder too, unlike in health_line.
nlohmann::ordered_json folder_json(const RelocatedFolder& f) {
    nlohmann::ordered_json out;
    out["name"] = path_text(f.link.filename());
    put_path(out, "link", f.link);
    put_path(out, "target", f.target);
    out["size"] = f.size;
    out["health"] = std::string(health_word(f.health));
    out["note"] = health_text(f.health, f.link, f.target, f.backup);
    out["repairable"] = can_repair(f.health);
    if (!f.backup.empty()) put_path(out, "backup", f.backup);
    return out;
}

// The size is padded to 12 characters so the links line up. A healthy folder gets one word in
// place of the longer text.
std::string health_line(const RelocatedFolder& f) {
    std::string state = f.health == FolderHealth::healthy ? tr("正常") : health_text(f.health, f.link, f.target, f.backup);
    return fmt::format("{:<12} {} -> {}  {}", format_size_iec(f.size), path_text(f.link), path_text(f.target), state);
}

// Every word's relocated folder, or the refusal of the first that is none.
Result<std::vector<RelocatedFolder>> named_relocated(const std::vector<std::string>& words) {
    // Listed once, so that every word is looked up in the same state of the folders.
    const auto listed = list_relocated();
    std::vector<RelocatedFolder> found;
    for (const auto& word : words) {
        auto f = find_relocated(word, listed);
        // One word that fails gives up the whole list, so the callers stop before they touch a
        // folder.
        QV_TRY(f);
        found.push_back(std::move(*f));
    }
    return found;
}

// Keeps the order of `folders`: the commands use one index for a folder and for its place in the
// report. Each outcome starts as not_started.
std::vector<FolderOutcome> outcomes_of(const std::vector<RelocatedFolder>& folders) {
    std::vector<FolderOutcome> out;
    for (const auto& f : folders) out.push_back({path_text(f.link.filename()), f.link, f.target});
    return out;
}

// A folder whose state the engine would refuse to act on: refused here,
// with the state's own text, before anything is tried.
std::optional<Error> refusal_for(const RelocatedFolder& f, bool repairing) {
    // A healthy folder passes for both commands. Otherwise a repair needs a state that can_repair
    // accepts.
    if (f.health == FolderHealth::healthy || (repairing && can_repair(f.health))) return std::nullopt;
    // Part of it is home already: the move back finishes it.
    if (!repairing && f.health == FolderHealth::partly_moved) return std::nullopt;
    // The error names the folder and carries the refused kind, since the callers store it in the
    // report as it is.
    return Error(health_message(f.health, f.link, f.target, f.backup)).about(f.link).marked(FailureKind::refused);
}

// One folder back with progress, its outcome put in `report`.
void move_one_back(const RelocatedFolder& f, const BackRequest& r, const CancelFlag& cancel, ProgressView& view,
                   RunReport& report, std::size_t index) {
    if (auto refused = refusal_for(f, false)) {
        // The text is taken before the error is moved into the report.
        view.item_failed(shown(say("{} 失败: {}", {path_text(f.link.filename()), refused->text()})));
        report.set(index, Outcome::refused, std::move(*refused));
        return;
    }
    view.start_item(index, shown(say(cli_text::moving_back, {path_text(f.link)})));
    // A placeholder that move_back overwrites. It stands outside the block because the result is
    // read after the pump is gone.
    Result<MoveOutcome> back = fail("");
    {
        // The handler runs on the pump's thread and uses `view`, which this thread leaves alone
        // until the pump has finished. Events other than MoveProgress are dropped.
        EventPump pump([&view](const WorkerEvent& e) {
            if (const auto* p = std::get_if<MoveProgress>(&e)) view.add_bytes(p->bytes);
        });
        // The copy settings take a pause flag, but nothing in this command sets it.
        const PauseFlag pause = make_pause_flag();
        // A worker count of 0 is raised to 1.
        const CopySettings copy{pump.sender(), pause, std::max<std::size_t>(r.workers, 1), r.auto_kill ? AutoKill::yes : AutoKill::no, cancel};
        back = move_back(f.link, copy);
        // Waits for the last event, so no byte count reaches the view after the folder's closing
        // line below.
        pump.finish();
    }
    if (!back) {
        view.item_failed(cli_wording(shown(failure_text(path_text(f.link.filename()), back.error()))));
        // A copy the signal stopped may fail as "stopped" rather than cancelled: the signal says which.
        const bool stopped = back.error().is(FailureKind::cancelled) || signalled(cancel);
        // Being stopped outweighs the error's own kind: a refused error after a signal is reported
        // as interrupted. The error is then marked cancelled, so that it agrees with the outcome
        // beside it in the document.
        report.set(index, stopped ? Outcome::interrupted
                          : back.error().is(FailureKind::refused) ? Outcome::refused
                                                                  : Outcome::failed,
                   stopped ? back.error().marked(FailureKind::cancelled) : back.error());
        return;
    }
    report.set(index, Outcome::done);
    // Home, but the target copy stayed: said at once, not only at the next start.
    if (!back->backup_kept.empty()) {
        // A note also counts as work left undone: after a signal it makes RunReport::status answer
        // interrupted even when every folder is done.
        report.note(index, back->backup_kept);
        view.item_done(shown(say(target_kept_text, {path_text(f.link.filename()), back->backup_kept})));
    } else {
        view.item_done(shown(say(cli_text::moved_back, {path_text(f.link)})));
    }
}

// Refused before any folder: the text, and the document when JSON was asked for.
ExitStatus refuse_run(std::string_view command, bool json, const Error& e) {
    // The text is printed with JSON too. The document then repeats the error and has an empty
    // folder list.
    print_error(cli_wording(shown(e.text())));
    if (json) print_json(failure_json(command, ExitStatus::refused, e));
    return ExitStatus::refused;
}

// Takes the status ready made, so the document and the value returned to the caller cannot differ.
ExitStatus told(bool json, const RunReport& report, ExitStatus status) {
    if (status == ExitStatus::interrupted) print_error(tr(cli_text::interrupted));
    if (json) print_json(report.json(status));
    return status;
}

}  // namespace

ExitStatus list_command(bool json) {
    // Listing changes nothing itself; a busy journal only means no recovery now.
    if (auto notes = pass_journal_gate(); notes) print_notes(*notes);
    else print_error(shown(say(cli_text::recovery_skipped, {notes.error().text()})));
    // Read after the gate, so that the list shows what a recovery there has changed.
    const auto listed = list_relocated();
    if (json) {
        auto folders = nlohmann::ordered_json::array();
        for (const auto& f : listed) folders.push_back(folder_json(f));
        auto document = json_document("list");
        document["folders"] = std::move(folders);
        print_json(document);
        return ExitStatus::done;
    }
    if (listed.empty()) print_line(tr(cli_text::none_relocated));
    for (const auto& f : listed) print_line(health_line(f));
    // A folder in bad health does not change the status, as the listing itself succeeded.
    return ExitStatus::done;
}

ExitStatus back_command(const BackRequest& r) {
    // Taken before the gate and the lookup, so a signal during either keeps the loop from starting
    // its first folder.
    const CancelFlag signals = stop_on_signals();
    auto notes = pass_journal_gate();
    // Unlike in list_command, a gate that fails ends the run, because this command changes
    // folders.
    if (!notes) return refuse_run("back", r.json, notes.error());
    print_notes(*notes);
    auto folders = named_relocated(r.folders);
    if (!folders) return refuse_run("back", r.json, folders.error());

    std::vector<ViewItem> items;
    // The sum of all the sizes is the view's total, against which the bytes of each folder are
    // added up.
    std::uint64_t total = 0;
    for (const auto& f : *folders) {
        items.push_back({path_text(f.link.filename()), path_text(f.target)});
        total += f.size;
    }
    RunReport report("back", outcomes_of(*folders));
    // `items` has the order of the report, so index i means the same folder in both.
    ProgressView view(r.json ? ProgressStyle::none : progress_style(), output_columns(), std::move(items), total);
    // Folders not reached after a signal stay not_started. With three folders and a signal during
    // the second copy, the outcomes can be done, interrupted and not_started, and the status is
    // interrupted.
    for (std::size_t i = 0; i < folders->size() && !signalled(signals); ++i)
        move_one_back((*folders)[i], r, signals, view, report, i);
    return told(r.json, report, report.status(signalled(signals)));
}

// Follows the same steps as back_command, but without a pump or a progress view: each result is
// printed as it comes.
ExitStatus repair_command(const RepairRequest& r) {
    const CancelFlag signals = stop_on_signals();
    auto notes = pass_journal_gate();
    if (!notes) return refuse_run("repair", r.json, notes.error());
    print_notes(*notes);
    auto folders = named_relocated(r.folders);
    if (!folders) return refuse_run("repair", r.json, folders.error());
    RunReport report("repair", outcomes_of(*folders));
    // Each repair is one short step: a signal ends the run between two of them.
    for (std::size_t i = 0; i < folders->size() && !signalled(signals); ++i) {
        const auto& f = (*folders)[i];
        if (auto refused = refusal_for(f, true)) {
            print_error(shown(say("修复失败: {}: {}", {path_text(f.link), refused->text()})));
            report.set(i, Outcome::refused, std::move(*refused));
            continue;
        }
        auto repaired = repair_link(f.link);
        if (repaired) {
            // The success text is dropped for JSON and in quiet mode, while failures are printed
            // in both.
            if (!r.json && !quiet()) print_line(render(*repaired, current_language()));
            report.set(i, Outcome::done);
            continue;
        }
        print_error(shown(say("修复失败: {}: {}", {path_text(f.link), repaired.error().text()})));
        // An error from repair_link counts as failed whatever its kind. Here only refusal_for
        // leads to refused.
        report.set(i, Outcome::failed, repaired.error());
    }
    return told(r.json, report, report.status(signalled(signals)));
}

}  // namespace qv
