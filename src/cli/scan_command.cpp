// quorvane-cli scan [--json]: the large folders of both roots, measured and
// chosen as the window's scan does (the same scan and scan cache).

#include <fmt/format.h>

#include "cli/cli_texts.h"
#include "cli/commands.h"
#include "cli/event_pump.h"
#include "cli/output.h"
#include "core/format.h"
#include "core/i18n/i18n.h"
#include "core/scanner/scan.h"
#include "platform/console.h"

namespace qv {

namespace {

nlohmann::ordered_json folders_json(const std::vector<FolderItem>& folders) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& item : folders) {
        nlohmann::ordered_json f;
        f["name"] = item.name;
        f["path"] = path_text(item.path);
        f["size"] = item.size;
        f["kind"] = std::string(root_kind_text(item.kind));
        out.push_back(std::move(f));
    }
    return out;
}

void print_table(const std::vector<FolderItem>& folders) {
    if (folders.empty()) {
        print_line(tr(cli_text::none_large));
        return;
    }
    print_line(fmt::format("{:<12} {:<8} {:<32} {}", tr("大小"), tr("根目录"), tr("名称"), tr("路径")));
    for (const auto& item : folders)
        print_line(fmt::format("{:<12} {:<8} {:<32} {}", format_size(item.size), root_kind_text(item.kind), item.name,
                               path_text(item.path)));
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
    if (json) print_json(nlohmann::ordered_json{{"folders", folders_json(*found)}});
    else print_table(*found);
    return ExitStatus::done;
}

}  // namespace qv
