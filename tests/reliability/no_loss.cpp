/*
 * Judges a move by what is on disk afterwards. move_places() gathers the paths where data may lie,
 * lost_files() looks for each reference file under them, and unfinished() holds a reported success
 * to a stricter test. The paths are collected once, so a later change on disk needs a new call.
 */
#include "no_loss.h"

#include <system_error>

#include "support/temp_dir.h"

namespace qv::test {

namespace fs = std::filesystem;

namespace {

bool set_aside_name(const std::string& name) {
    return name.find(".velmora_bak_") != std::string::npos || name.find(".velmora_new_") != std::string::npos;
}

// Follows links, so a file reached through the link at the old path counts as found. A missing or
// unreadable path gives false instead of throwing.
bool same_file_content(const fs::path& original, const fs::path& copy) {
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec)) return false;
    return read_file(original) == read_file(copy);
}

}  // namespace

MovePlaces move_places(const fs::path& source, const fs::path& kind_root, const std::vector<fs::path>& bases) {
    // Moving /d/Sweep into /f gives the target /f/Sweep and the staging folder /f/Sweep.partial.
    MovePlaces places{source, kind_root / source.filename(), kind_root / (source.filename().string() + ".partial"), {}};
    for (const auto& base : bases) {
        std::error_code ec;
        // An error ends the walk of this base quietly, keeping what was found so far.
        for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec) && set_aside_name(it->path().filename().string())) {
                places.away.push_back(it->path());
                // A folder set aside is listed as one root; matching names inside it are not added
                // separately.
                it.disable_recursion_pending();
            }
        }
    }
    return places;
}

std::vector<std::string> lost_files(const fs::path& reference, const MovePlaces& places) {
    std::vector<fs::path> roots{places.source, places.target, places.staging};
    roots.insert(roots.end(), places.away.begin(), places.away.end());
    std::vector<std::string> lost;
    for (const auto& e : fs::recursive_directory_iterator(reference)) {
        if (!e.is_regular_file() || e.is_symlink()) continue;
        const auto rel = e.path().lexically_relative(reference);
        bool found = false;
        // One root must hold the whole file, though different files may be found under different
        // roots. Once found is true, the remaining roots are not read.
        for (const auto& root : roots) found = found || same_file_content(e.path(), root / rel);
        if (!found) lost.push_back(rel.string());
    }
    return lost;
}

std::vector<std::string> unfinished(const fs::path& reference, const MovePlaces& places) {
    std::vector<std::string> problems;
    std::error_code ec;
    // symlink_status looks at the link itself, while equivalent follows it, so a plain folder, a
    // dangling link or a link elsewhere all fail.
    if (!fs::is_symlink(fs::symlink_status(places.source, ec)) || !fs::equivalent(places.source, places.target, ec))
        problems.push_back("the old path is not a link to the target");
    if (!same_tree(reference, places.target)) problems.push_back("the target differs from the original");
    if (fs::exists(fs::symlink_status(places.staging, ec))) problems.push_back("a staging folder is left");
    for (const auto& a : places.away) problems.push_back("left aside: " + a.string());
    return problems;
}

}  // namespace qv::test
