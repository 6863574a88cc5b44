/*
 * Turns the words a user typed into folders, either first-level folders of the scan roots or
 * entries of a list of relocated ones. Each word is first judged to be a path or a bare name. A
 * path is made full and must lie directly below a root, or equal a listed link; a name is tried
 * against every root or entry and must fit exactly one. Whatever does not fit comes back as a
 * failed Result with the text to show.
 */
#include "cli/folder_lookup.h"

#include <algorithm>
#include <optional>

#include "cli/cli_texts.h"
#include "core/i18n/i18n.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/roads/staging_folder.h"
#include "core/scanner/scan.h"
#include "base/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

struct Root {
    fs::path path;
    RootKind kind;
};

// With same_folder set only the Local entry is made; a second one would find each name twice and
// refuse it as standing in both roots. The paths are made full to compare equal with full paths
// made from words, and a root that cannot be made full stays as given.
std::vector<Root> roots_of(const ScanRoots& roots) {
    std::vector<Root> out{{path_from_utf8(roots.local), RootKind::Local}};
    if (!roots.same_folder) out.push_back({path_from_utf8(roots.roaming), RootKind::Roaming});
    for (auto& root : out)
        if (auto full = full_path(root.path)) root.path = *full;
    return out;
}

// What stands at `path` as a folder to move: a real folder, never a link.
Result<FolderItem> folder_at(const fs::path& path, RootKind kind) {
    // The link test comes first, so a folder already moved gets its own message. A missing entry
    // and a plain file share the next one. Totals are taken only once every refusal is past.
    auto meta = platform().read_link_metadata(path);
    if (meta && meta->is_link()) return fail(say(cli_text::already_link, {path_text(path)}));
    if (!meta || !meta->is_directory()) return fail(say("源路径不存在: {}", {path_text(path)}));
    if (is_our_staging(path)) return fail(say(cli_text::our_staging, {path_text(path)}));
    const TreeTotals totals = folder_totals(path);
    FolderItem item{path, path_text(path.filename()), totals.bytes, kind};
    item.facts = {totals.allocated, totals.largest_file, totals.largest_size, totals.holds_programs};
    return item;
}

Result<FolderItem> folder_by_path(std::string_view word, const std::vector<Root>& roots) {
    auto full = full_path(path_from_utf8(word));
    QV_TRY(full);
    // Only the direct parent counts: with the root /data, /data/app fits, while /data/app/cache
    // does not.
    for (const auto& root : roots)
        if (full->parent_path() == root.path) return folder_at(*full, root.kind);
    return fail(say(cli_text::not_first_level, {path_text(*full)}));
}

Result<FolderItem> folder_by_name(std::string_view word, const std::vector<Root>& roots) {
    std::vector<const Root*> holding;
    for (const auto& root : roots) {
        // Links and files count as well, and folder_at then tells what is wrong with them. A link
        // in one root and a folder in the other therefore make the name ambiguous.
        if (platform().read_link_metadata(root.path / path_from_utf8(word))) holding.push_back(&root);
    }
    if (holding.size() > 1)
        return fail(say(cli_text::in_both_roots, {word, path_text(holding[0]->path / path_from_utf8(word)),
                                                       path_text(holding[1]->path / path_from_utf8(word))}));
    if (holding.empty())
        return fail(say(cli_text::no_such_folder,
                             {word, path_text(roots.front().path), path_text(roots.back().path)}));
    return folder_at(holding.front()->path / path_from_utf8(word), holding.front()->kind);
}

}  // namespace

// "C:name" too: appended to a root it would replace the root, not go below it.
bool names_a_path(std::string_view word) {
    const fs::path p = path_from_utf8(word);
    return word.find('/') != std::string_view::npos ||
           word.find(static_cast<char>(fs::path::preferred_separator)) != std::string_view::npos ||
           p.has_root_name() || p.has_root_directory() || word == "." || word == "..";
}

Result<FolderItem> find_root_folder(std::string_view word, const ScanRoots& roots) {
    const auto all = roots_of(roots);
    return names_a_path(word) ? folder_by_path(word, all) : folder_by_name(word, all);
}

// All or nothing: the first word that fails ends the search and its error is returned alone.
Result<std::vector<FolderItem>> find_root_folders(std::span<const std::string> words, const ScanRoots& roots) {
    std::vector<FolderItem> found;
    for (const auto& word : words) {
        auto item = find_root_folder(word, roots);
        QV_TRY(item);
        // Compares the paths found, not the words, so a name and its own full path count as given
        // twice.
        const bool twice = std::ranges::any_of(found, [&](const FolderItem& f) { return f.path == item->path; });
        if (twice) return fail(say(cli_text::given_twice, {path_text(item->path)}));
        found.push_back(std::move(*item));
    }
    return found;
}

Result<RelocatedFolder> find_relocated(std::string_view word, std::span<const RelocatedFolder> listed) {
    std::optional<fs::path> full;
    if (names_a_path(word)) {
        auto made = full_path(path_from_utf8(word));
        QV_TRY(made);
        full = std::move(*made);
    }
    std::vector<const RelocatedFolder*> matches;
    for (const auto& f : listed) {
        // Matches the old place as listed, without looking at what stands there now.
        if (full ? f.link == *full : path_text(f.link.filename()) == word) matches.push_back(&f);
    }
    if (matches.size() > 1)
        return fail(say(cli_text::in_both_roots, {word, path_text(matches[0]->link), path_text(matches[1]->link)}));
    if (matches.empty()) return fail(say(cli_text::not_relocated, {full ? path_text(*full) : std::string(word)}));
    return *matches.front();
}

}  // namespace qv
