// quorvane-cli list | back NAME... | repair NAME...: the window's Relocated
// folders section from the command line.

#include <fmt/format.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/event_pump.h"
#include "cli/folder_lookup.h"
#include "cli/journal_gate.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/relocate/folder_health.h"
#include "core/relocate/move_back.h"

namespace qv {

namespace {

nlohmann::ordered_json folder_json(const RelocatedFolder& f) {
    nlohmann::ordered_json out;
    out["name"] = path_text(f.link.filename());
    out["link"] = path_text(f.link);
    out["target"] = path_text(f.target);
    out["size"] = f.size;
    out["health"] = std::string(health_word(f.health));
    out["note"] = health_text(f.health, f.link, f.target, f.backup);
    out["repairable"] = can_repair(f.health);
    if (!f.backup.empty()) out["backup"] = path_text(f.backup);
    return out;
}

std::string health_line(const RelocatedFolder& f) {
    std::string state = f.health == FolderHealth::healthy ? tr("正常") : health_text(f.health, f.link, f.target, f.backup);
    return fmt::format("{:<12} {} -> {}  {}", format_size(f.size), path_text(f.link), path_text(f.target), state);
}

// Every word's relocated folder, or the refusal of the first that is none.
Result<std::vector<RelocatedFolder>> named_relocated(const std::vector<std::string>& words) {
    const auto listed = list_relocated();
    std::vector<RelocatedFolder> found;
    for (const auto& word : words) {
        auto f = find_relocated(word, listed);
        if (!f) return fail(f.error());
        found.push_back(std::move(*f));
    }
    return found;
}

// One folder back with progress; true when it came back.
bool move_one_back(const RelocatedFolder& f, const BackRequest& r, ProgressView& view, std::size_t index) {
    view.start_item(index, fill(tr(cli_text::moving_back), path_text(f.link)));
    Result<MoveOutcome> back = fail("");
    {
        EventPump pump([&view](const WorkerEvent& e) {
            if (const auto* p = std::get_if<MoveProgress>(&e)) view.add_bytes(p->bytes);
        });
        const PauseFlag pause = make_pause_flag();
        const CancelFlag cancel = make_cancel_flag();
        const CopySettings copy{pump.sender(), pause, std::max<std::size_t>(r.workers, 1), r.auto_kill, cancel};
        back = move_back(f.link, copy);
        pump.finish();
    }
    // Home, but the target copy stayed: said at once, not only at the next start.
    if (back && !back->backup_kept.empty())
        view.item_done(fmt::format(fmt::runtime(tr(target_kept_text)), path_text(f.link.filename()), back->backup_kept));
    else if (back) view.item_done(fill(tr(cli_text::moved_back), path_text(f.link)));
    else view.item_failed(localize(fill(fill("{} 失败: {}", path_text(f.link.filename())), back.error().message()),
                                   current_language()));
    return back.has_value();
}

}  // namespace

ExitStatus list_command(bool json) {
    // Listing changes nothing itself; a busy journal only means no recovery now.
    if (auto notes = pass_journal_gate(); notes) print_notes(*notes);
    else print_error(fill(tr(cli_text::recovery_skipped), localize(notes.error().message(), current_language())));
    const auto listed = list_relocated();
    if (json) {
        auto folders = nlohmann::ordered_json::array();
        for (const auto& f : listed) folders.push_back(folder_json(f));
        print_json(nlohmann::ordered_json{{"folders", std::move(folders)}});
        return ExitStatus::done;
    }
    if (listed.empty()) print_line(tr(cli_text::none_relocated));
    for (const auto& f : listed) print_line(health_line(f));
    return ExitStatus::done;
}

ExitStatus back_command(const BackRequest& r) {
    auto notes = pass_journal_gate();
    if (!notes) return refuse(notes.error());
    print_notes(*notes);
    auto folders = named_relocated(r.folders);
    if (!folders) return refuse(folders.error());

    std::vector<ViewItem> items;
    std::uint64_t total = 0;
    for (const auto& f : *folders) {
        items.push_back({path_text(f.link.filename()), path_text(f.target)});
        total += f.size;
    }
    ProgressView view(progress_style(), output_columns(), std::move(items), total);
    for (std::size_t i = 0; i < folders->size(); ++i) (void)move_one_back((*folders)[i], r, view, i);
    return view.failures() ? ExitStatus::folder_failed : ExitStatus::done;
}

ExitStatus repair_command(const std::vector<std::string>& words) {
    auto notes = pass_journal_gate();
    if (!notes) return refuse(notes.error());
    print_notes(*notes);
    auto folders = named_relocated(words);
    if (!folders) return refuse(folders.error());
    bool failed = false;
    for (const auto& f : *folders) {
        auto repaired = repair_link(f.link);
        if (repaired) {
            print_line(*repaired);
            continue;
        }
        failed = true;
        print_error(fill(fill(tr("修复失败: {}: {}"), path_text(f.link)),
                         localize(repaired.error().message(), current_language())));
    }
    return failed ? ExitStatus::folder_failed : ExitStatus::done;
}

}  // namespace qv
