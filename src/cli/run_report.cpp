/*
 * Keeps one outcome for each folder, found by its position in the list given at the start, and
 * turns them into an exit status and a JSON document. Outcomes come in directly through set and
 * note, or from a worker's events through on_event. An error event without an index belongs to the
 * whole run and is kept apart from the folders. The caller asks for the status first and hands it
 * to json. Nothing here locks, so a thread that feeds events must be finished before the results
 * are read.
 */
#include "cli/run_report.h"

#include <algorithm>

#include "cli/json_document.h"
#include "core/i18n/i18n.h"

namespace qv {

namespace {

std::string_view outcome_word(Outcome o) {
    switch (o) {
        case Outcome::not_started: return "not_started";
        case Outcome::done: return "done";
        case Outcome::checked: return "checked";
        case Outcome::failed: return "failed";
        case Outcome::refused: return "refused";
        case Outcome::interrupted: return "interrupted";
    }
    return "failed";
}

Outcome outcome_of(const Error& e) {
    if (e.is(FailureKind::cancelled)) return Outcome::interrupted;
    return e.is(FailureKind::refused) ? Outcome::refused : Outcome::failed;
}

nlohmann::ordered_json folder_json(const FolderOutcome& f) {
    nlohmann::ordered_json out{{"name", f.name}};
    put_path(out, "path", f.path);
    put_path(out, "target", f.target);
    out["outcome"] = std::string(outcome_word(f.outcome));
    // An empty note and a missing error are written as null, so both keys are there for every
    // folder.
    out["note"] = f.note.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.note);
    out["error"] = f.error ? error_json(*f.error) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace

// folder_failed reads "partly_failed" even when every folder failed.
std::string_view status_word(ExitStatus status) {
    switch (status) {
        case ExitStatus::done: return "done";
        case ExitStatus::folder_failed: return "partly_failed";
        case ExitStatus::usage: return "usage";
        case ExitStatus::refused: return "refused";
        case ExitStatus::could_not_run: return "could_not_run";
        case ExitStatus::interrupted: return "interrupted";
    }
    return "could_not_run";
}

RunReport::RunReport(std::string_view command, std::vector<FolderOutcome> folders)
    : command_(command), folders_(std::move(folders)) {}

void RunReport::on_event(const WorkerEvent& e) {
    if (const auto* moved = std::get_if<ItemMoved>(&e)) {
        set(moved->index, Outcome::done);
        if (!moved->backup_kept.empty()) note(moved->index, moved->backup_kept);
    } else if (const auto* freed = std::get_if<ItemFreed>(&e)) {
        // Only the note changes here. The outcome stays as an earlier event set it.
        if (!freed->backup_kept.empty()) note(freed->index, freed->backup_kept);
    } else if (const auto* error = std::get_if<MoveError>(&e)) {
        // Falls back to the plain message when the event carries no error of its own.
        Error why = error->error.value_or(Error(error->message));
        // Adds the refused kind when only the event's flag tells of it.
        if (error->refused && !why.is(FailureKind::refused)) why = why.marked(FailureKind::refused);
        if (error->index) set(*error->index, outcome_of(why), std::move(why));
        else run_error_ = std::move(why);
    }
}

// An index out of range is ignored. Without an error given, an earlier one is cleared, while a
// note stays.
void RunReport::set(std::size_t index, Outcome outcome, std::optional<Error> error) {
    if (index >= folders_.size()) return;
    folders_[index].outcome = outcome;
    folders_[index].error = std::move(error);
}

// Rendered at once, in the language current now. A later note replaces this one.
void RunReport::note(std::size_t index, const Message& note) {
    if (index < folders_.size()) folders_[index].note = render(note, current_language());
}

// Failed and refused folders are not counted, as they were tried and have their answer.
bool RunReport::left_undone() const {
    return std::ranges::any_of(folders_, [](const FolderOutcome& f) {
        return f.outcome == Outcome::not_started || f.outcome == Outcome::interrupted || !f.note.empty();
    });
}

// The order of the checks decides. Without a signal or a run error, one done, one failed and one
// refused give folder_failed, while two refused give refused.
ExitStatus RunReport::status(bool signalled) const {
    if (signalled && left_undone()) return ExitStatus::interrupted;
    const auto is = [this](Outcome o) {
        return std::ranges::count_if(folders_, [o](const FolderOutcome& f) { return f.outcome == o; });
    };
    const auto failed = is(Outcome::failed) + is(Outcome::refused);
    // With at least one folder done, a run error gives folder_failed further down instead.
    if (run_error_ && is(Outcome::done) == 0) return ExitStatus::could_not_run;
    // Without the check for empty, a run with no folders would compare 0 with 0 and read as
    // refused.
    if (!folders_.empty() && is(Outcome::refused) == static_cast<std::ptrdiff_t>(folders_.size()))
        return ExitStatus::refused;
    return failed || run_error_ ? ExitStatus::folder_failed : ExitStatus::done;
}

nlohmann::ordered_json RunReport::json(ExitStatus status) const {
    auto out = json_document(command_);
    out["status"] = std::string(status_word(status));
    out["exit_code"] = exit_code(status);
    auto folders = nlohmann::ordered_json::array();
    for (const auto& f : folders_) folders.push_back(folder_json(f));
    out["folders"] = std::move(folders);
    out["error"] = run_error_ ? error_json(*run_error_) : nlohmann::ordered_json(nullptr);
    return out;
}

// Has the same keys as RunReport::json, so a reader can treat both documents alike.
nlohmann::ordered_json failure_json(std::string_view command, ExitStatus status, const Error& e) {
    auto out = json_document(command);
    out["status"] = std::string(status_word(status));
    out["exit_code"] = exit_code(status);
    out["folders"] = nlohmann::ordered_json::array();
    out["error"] = error_json(e);
    return out;
}

}  // namespace qv
