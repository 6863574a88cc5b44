// quorvane-cli scan [--json]: the large folders of both roots, measured and
// chosen as the window's scan does (the same scan and scan cache).

#include <fmt/format.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "console/event_pump.h"
#include "cli/json_document.h"
#include "cli/output.h"
#include "cli/run_report.h"
#include "cli/size_word.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "base/message.h"
#include "core/locks/locks.h"
#include "core/relocate/checks/known_folders.h"
#include "core/scanner/roots.h"
#include "core/scanner/scan.h"
#include "base/utf8_text.h"
#include "platform/platform.h"
#include "core/relocate/checks/check_texts.h"
#include "platform/console.h"

namespace qv {

namespace {

// What the window tells beside each folder: what a move would break, and
// who uses it now (one pass over the processes for all of them).
struct FolderNotes {
    // Made from the folder's path, its kind and whether it holds programs.
    FolderVerdict verdict;
    ProcessList users;
};

// Gives one entry per folder at the same index. The table and the document both rely on that when
// they read notes[i].
std::vector<FolderNotes> notes_of(const std::vector<FolderItem>& folders) {
    std::vector<std::filesystem::path> paths;
    for (const auto& item : folders) paths.push_back(item.path);
    // Asked once with all the paths, not once per folder.
    auto users = find_folder_users(paths);
    // Should the users list be shorter than the folders, the remaining folders get an empty one.
    std::vector<FolderNotes> notes;
    for (std::size_t i = 0; i < folders.size(); ++i)
        notes.push_back({folder_verdict(folders[i].path, folders[i].kind, folders[i].facts.holds_programs),
                         i < users.size() ? std::move(users[i]) : ProcessList{}});
    return notes;
}

// These words are the document's values and are not translated, unlike the marks in the table.
std::string_view risk_key(FolderRisk risk) {
    switch (risk) {
        case FolderRisk::none: return "none";
        case FolderRisk::warned: return "warned";
        case FolderRisk::refused: return "refused";
    }
    return "none";
}

// A folder nobody uses gets an empty array, not null.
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
        put_path(f, "path", item.path);
        f["size"] = item.size;
        // The space taken on disk, which the table shows in its second column.
        f["disk_size"] = item.facts.allocated;
        f["kind"] = std::string(root_kind_text(item.kind));
        f["risk"] = std::string(risk_key(notes[i].verdict.risk));
        // Written even when the risk is none, where the table prints no reason.
        f["risk_reason"] = render(notes[i].verdict.reason, current_language());
        f["users"] = users_json(notes[i].users);
        out.push_back(std::move(f));
    }
    return out;
}

// Prints up to two indented lines under the folder's row, and nothing when there is neither a risk
// nor a user.
void print_folder_notes(const FolderNotes& notes) {
    if (notes.verdict.risk != FolderRisk::none) {
        const auto mark = notes.verdict.risk == FolderRisk::refused ? check_text::risk_refused : check_text::risk_warned;
        print_line(fmt::format("    [{}] {}", tr(mark), render(notes.verdict.reason, current_language())));
    }
    if (!notes.users.empty()) print_line("    " + shown(say(check_text::in_use_list, {process_list_text(notes.users)})));
}

// Columns padded by the width a terminal gives them, a Chinese character taking two.
std::string table_row(std::string_view size, std::string_view disk, std::string_view kind, std::string_view name,
                      std::string_view path) {
    // The path comes last and is not padded. When every cell fits, it starts after 12 + 1 + 12 + 1
    // + 8 + 1 + 32 + 1 = 68 columns.
    return pad_columns(size, 12) + " " + pad_columns(disk, 12) + " " + pad_columns(kind, 8) + " " +
           pad_columns(name, 32) + " " + std::string(path);
}

void print_table(const std::vector<FolderItem>& folders, const std::vector<FolderNotes>& notes) {
    // Returns before the header, so an empty result is one line of text.
    if (folders.empty()) {
        print_line(tr(cli_text::none_large));
        return;
    }
    print_line(table_row(tr("大小"), tr("占用空间"), tr("根目录"), tr("名称"), tr("路径")));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const FolderItem& item = folders[i];
        print_line(table_row(format_size_iec(item.size), format_size_iec(item.facts.allocated),
                             root_kind_text(item.kind), item.name, path_text(item.path)));
        print_folder_notes(notes[i]);
    }
}

// A root that is not there would only read as "no large folders".
Status check_roots(const ScanRoots& roots) {
    // The first root that is missing, unreadable or not a folder ends the check, and all three get
    // the same message.
    for (const auto& root : {roots.local, roots.roaming}) {
        auto meta = platform().read_metadata(path_from_utf8(root));
        if (!meta || !meta->is_directory()) return fail(say("根目录不存在或不是文件夹: {}", {lossy_utf8(root)}));
    }
    return {};
}

// The one way out for roots that can't be read, roots that aren't there and a scan that failed.
ExitStatus cannot_scan(const ScanRequest& r, const Error& e) {
    print_error(shown(say("扫描出错: {}", {e.text()})));
    if (r.json) print_json(failure_json("scan", ExitStatus::could_not_run, e));
    return ExitStatus::could_not_run;
}

// "Scanning: X (3/40)" redrawn on a terminal; nothing elsewhere.
void show_scan_progress(const WorkerEvent& e, bool terminal) {
    // Runs on the pump's thread. Events other than ScanProgress are passed over.
    const auto* p = std::get_if<ScanProgress>(&e);
    if (!terminal || !p) return;
    // Fitted to one column less than the terminal has, 79 of 80 for example. A full line could
    // wrap, and the next reset would then leave part of it standing.
    const std::string line =
        shown(say("正在扫描: {} ({}/{})", {p->current, std::to_string(p->done), std::to_string(p->total)}));
    (void)print_raw(stderr, line_reset(output_columns()) + fit_columns(line, output_columns() - 1));
}

}  // namespace

ExitStatus scan_command(const ScanRequest& r) {
    // Stays empty when neither option is given, which leaves the limit to the scan. With both
    // given, `all` wins and the limit is 0.
    std::optional<std::uint64_t> least;
    if (r.all) least = 0;
    else if (!r.min_size.empty()) least = parse_size_word(r.min_size);
    auto roots = read_scan_roots();
    if (!roots) return cannot_scan(r, roots.error());
    if (auto there = check_roots(*roots); !there) return cannot_scan(r, there.error());
    // JSON output shows no progress, even on a terminal.
    const bool terminal = !r.json && output_is_terminal();
    // The scan below blocks this thread, so the progress is drawn from the pump's thread
    // meanwhile.
    EventPump pump([terminal](const WorkerEvent& e) { show_scan_progress(e, terminal); });
    auto found = scan_large_folders(pump.sender(), nullptr, least);
    // Must come before the line is wiped: an event handled later would draw the progress again,
    // into the table.
    pump.finish();
    // Wiped before the result is looked at, so an error message starts on an empty line too.
    if (terminal) (void)print_raw(stderr, line_reset(output_columns()));
    if (!found) return cannot_scan(r, found.error());
    // Asked only for the folders the scan has chosen.
    const auto notes = notes_of(*found);
    if (r.json) {
        auto document = json_document("scan");
        document["folders"] = folders_json(*found, notes);
        print_json(document);
    } else {
        print_table(*found, notes);
    }
    // Finding no large folder is a success as well.
    return ExitStatus::done;
}

}  // namespace qv
