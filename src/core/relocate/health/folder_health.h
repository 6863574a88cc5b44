#pragma once
// How a relocated folder stands now: programs and their updaters replace
// links, drives get unplugged, users delete things by hand. Checked at each
// start (on a worker) for every finished move, and mended on request.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/relocate/journal/journal_record.h"
#include "core/relocate/health/relocated_folder.h"

namespace qv {

// "healthy", "target_missing", ...: the benchmark's JSON and the log.
std::string_view health_word(FolderHealth health);

// The state of a finished move from `link` to `target`, the folder the move
// made there (`target_id`; none for records that keep no identity).
FolderHealth check_health(const std::filesystem::path& link, const std::filesystem::path& target,
                          const std::optional<EntryIdentity>& target_id);

// A finished move recorded before identities were kept learns its target's
// while its link still leads there (written back when the journal is free):
// from then on it is checked like any other.
[[nodiscard]] JournalRecord with_known_target(JournalRecord record);

// The same check ends every move and Repair, before the old copy is touched:
// a move that health would disown is not a move.
[[nodiscard]] Status confirm_link(const std::filesystem::path& link, const std::filesystem::path& target,
                                  const std::optional<EntryIdentity>& target_id);

// What is wrong and what to do; nothing when healthy. `backup`: where an
// interrupted move's data is.
Message health_message(FolderHealth health, const std::filesystem::path& link, const std::filesystem::path& target,
                       const std::filesystem::path& backup = {});
// The same in the current language.
std::string health_text(FolderHealth health, const std::filesystem::path& link, const std::filesystem::path& target,
                        const std::filesystem::path& backup = {});

// Repair offers itself for these.
constexpr bool can_repair(FolderHealth health) {
    return health == FolderHealth::link_replaced || health == FolderHealth::link_missing;
}

// Puts the link of a finished move (the journal's record names it) back:
// a folder that took its place is set aside beside it as
// "<name>.velmora_new_<stamp>" (never deleted, never merged), the link is
// placed and read back. The message names the set-aside folder.
[[nodiscard]] Result<Message> repair_link(const std::filesystem::path& link);

}  // namespace qv
