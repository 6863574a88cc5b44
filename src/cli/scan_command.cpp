// quorvane-cli scan [--json]: the large folders of both roots, measured and
// chosen as the window's scan does (the same scan and scan cache).

#include <fmt/format.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/event_pump.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/relocate/known_folders.h"
#include "core/scanner/scan.h"
#include "main/state/know_captions.h"
#include "platform/console.h"

namespace qv {

namespace {

// What the window tells beside each folder: what a move would break, and
// who uses it now (one pass over the processes for all of them).
struct FolderNotes {
    FolderVerdict verdict;
    ProcessList users;
};

std::vector<FolderNotes> notes_of(const std::vector<FolderItem>& folders) {
    std::vector<std::filesystem::path> paths;
    for (const auto& item : folders) paths.push_back(item.path);
    auto users = find_folder_users(paths);
    std::vector<FolderNotes> notes;
    for (std::size_t i = 0; i < folders.size(); ++i)
        notes.push_back({folder_verdict(folders[i].path, folders[i].kind, folders[i].facts.holds_programs),
                         i < users.size() ? std::move(users[i]) : ProcessList{}});
    return notes;
}

std::string_view risk_key(FolderRisk risk) {
    switch (risk) {
        case FolderRisk::none: return "none";
        case FolderRisk::warned: return "warned";
        case FolderRisk::refused: return "refused";
    }
    return "none";
}

nlohmann::ordered_json users_json(const ProcessList& users) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& p : users) out.push_back({{"pid", p.pid}, {"name", p.name}});
    return out;
}

nlohmann::ordered_json folders_json(const std::vector<FolderItem>& folders, const std::vector<FolderNotes>& notes) {
    auto out = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderItem& item = folders[i];
        nlohmann::ordered_json f;
        f["name"] = item.name;
        f["path"] = path_text(item.path);
        f["size"] = item.size;
        f["kind"] = std::string(root_kind_text(item.kind));
        f["risk"] = std::string(risk_key(notes[i].verdict.risk));
        f["risk_reason"] = localize(notes[i].verdict.reason, current_language());
        f["users"] = users_json(notes[i].users);
        out.push_back(std::move(f));
    }
    return out;
}

void print_folder_notes(const FolderNotes& notes) {
    if (notes.verdict.risk != FolderRisk::none) {
        const auto mark = notes.verdict.risk == FolderRisk::refused ? caption::risk_refused : caption::risk_warned;
        print_line(fmt::format("    [{}] {}", tr(mark), localize(notes.verdict.reason, current_language())));
    }
    if (!notes.users.empty()) print_line("    " + fill(tr(caption::in_use_list), process_list_text(notes.users)));
}

void print_table(const std::vector<FolderItem>& folders, const std::vector<FolderNotes>& notes) {
    if (folders.empty()) {
        print_line(tr(cli_text::none_large));
        return;
    }
    print_line(fmt::format("{:<12} {:<8} {:<32} {}", tr("大小"), tr("根目录"), tr("名称"), tr("路径")));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderItem& item = folders[i];
        print_line(fmt::format("{:<12} {:<8} {:<32} {}", format_size(item.size), root_kind_text(item.kind), item.name,
                               path_text(item.path)));
        print_folder_notes(notes[i]);
    }
}

// "Scanning: X (3/40)" redrawn on a terminal; nothing elsewhere.
void show_scan_progress(const WorkerEvent& e, bool terminal) {
    const auto* p = std::get_if<ScanProgress>(&e);
    if (!terminal || !p) return;
    std::string line = fill(fill(fill(tr("正在扫描: {} ({}/{})"), p->current), std::to_string(p->done)),
                            std::to_string(p->total));
    std::fputs(("\r\x1b[K" + fit_columns(line, output_columns() - 1)).c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

ExitStatus scan_command(bool json) {
    const bool terminal = !json && output_is_terminal();
    EventPump pump([terminal](const WorkerEvent& e) { show_scan_progress(e, terminal); });
    auto found = scan_large_folders(pump.sender(), nullptr);
    pump.finish();
    if (terminal) std::fputs("\r\x1b[K", stderr);
    if (!found) {
        print_error(fill(tr("扫描出错: {}"), localize(found.error().message(), current_language())));
        return ExitStatus::folder_failed;
    }
    const auto notes = notes_of(*found);
    if (json) print_json(nlohmann::ordered_json{{"folders", folders_json(*found, notes)}});
    else print_table(*found, notes);
    return ExitStatus::done;
}

}  // namespace qv
