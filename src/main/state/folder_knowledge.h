#pragma once
// What the window knows of each listed folder before it is moved: what the
// move would break (the known-folder table), and who uses it (looked up on
// a worker after each scan, and again as its move starts).

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/locks/locks.h"
#include "core/relocate/checks/known_folders.h"

namespace qv {

struct FolderKnowledge {
    // Refused and warned folders only.
    std::map<std::filesystem::path, FolderVerdict> verdicts;
    // Warned folders the user chose to tick anyway: asked once.
    std::set<std::filesystem::path> accepted;
    // A warned folder whose tick waits for the user's answer, and those
    // asked about after it (Select all ticks several at once).
    std::optional<std::filesystem::path> asking;
    std::deque<std::filesystem::path> waiting;
    // Folders some program uses, from the latest answer.
    std::map<std::filesystem::path, ProcessList> users;
    std::uint64_t users_request = 0;
    bool users_stale = false;
};

// The verdict of one listed folder; nothing for a folder with none.
const FolderVerdict* verdict_of(const FolderKnowledge& know, const std::filesystem::path& folder);
bool is_refused(const FolderKnowledge& know, const std::filesystem::path& folder);

}  // namespace qv
