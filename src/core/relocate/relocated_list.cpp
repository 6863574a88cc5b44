#include "core/relocate/relocated_list.h"

#include <algorithm>
#include <set>

#include "core/relocate/journal.h"
#include "core/relocate/move_back.h"
#include "core/scanner/roots.h"
#include "core/scanner/scan.h"
#include "core/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> journal_links() {
    std::vector<fs::path> links;
    auto records = load_journal();
    if (!records) return links;
    for (const auto& stored : *records)
        if (stored.record && stored.record->step == JournalStep::done) links.push_back(stored.record->source);
    return links;
}

std::vector<fs::path> root_links() {
    std::vector<fs::path> links;
    auto roots = read_scan_roots();
    if (!roots) return links;
    for (const auto& root : {roots->local, roots->roaming}) {
        const fs::path folder = path_from_utf8(root);
        auto entries = platform().list_folder(folder);
        if (!entries) continue;
        for (const auto& e : *entries)
            if (e.meta && e.meta->is_link()) links.push_back(folder / e.name);
    }
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace

std::vector<RelocatedFolder> list_relocated() {
    std::vector<RelocatedFolder> out;
    std::set<fs::path> seen;
    auto links = journal_links();
    for (auto& link : root_links()) links.push_back(std::move(link));
    for (const auto& link : links) {
        if (!seen.insert(link).second) continue;
        auto target = our_link_target(link);
        if (!target) continue;
        // Walked, not taken from the scan cache: the scan measures the
        // folders of the two roots and never a link, so the cache knows a
        // relocated folder only as it was before its move, if at all.
        out.push_back({link, *target, folder_size(*target)});
    }
    return out;
}

}  // namespace qv
