#pragma once
// The promise every reliability test checks: each original file is whole in
// at least one place a user can find (the old path, directly or through the
// link; the target; the staging folder; a backup or a folder set aside).

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

// Where a move may have left the data of `source` moved into `kind_root`.
struct MovePlaces {
    std::filesystem::path source;
    std::filesystem::path target;
    std::filesystem::path staging;
    std::vector<std::filesystem::path> away;  // backups and folders set aside, found on disk
};

// `away` is filled with every folder named like a backup or a set-aside
// folder under the given bases.
MovePlaces move_places(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                       const std::vector<std::filesystem::path>& bases);

// Files of `reference` (relative paths) found whole nowhere in `places`.
std::vector<std::string> lost_files(const std::filesystem::path& reference, const MovePlaces& places);

// What is wrong with a move that reported success: empty when the old path
// is a link to the target, the target equals `reference`, and no staging
// folder or backup is left.
std::vector<std::string> unfinished(const std::filesystem::path& reference, const MovePlaces& places);

}  // namespace qv::test
