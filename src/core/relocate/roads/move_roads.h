#pragma once
// The three roads of one relocation, after the checks have passed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/copy/copy.h"
#include "core/copy/verify_tree.h"
#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/events.h"
#include "core/relocate/journal/journal_record.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/roads/staging_folder.h"
#include "base/pause.h"

namespace qv {

class MoveJournal;

struct RelocationPaths {
    std::filesystem::path source;
    std::filesystem::path target;
    StagingFolder staging;  // "{}.partial" beside the target
};

struct CopySettings {
    const EventSender& events;
    const PauseFlag& pause_flag;
    std::size_t worker_count;
    AutoKill auto_kill;
    const CancelFlag& cancel;
    VerifyCopy verify = VerifyCopy::no;
    // What the source holds, when the scan measured it: the room check then
    // need not walk it again. Unknown (the benchmark, a move back): walked.
    std::optional<std::uint64_t> source_size = std::nullopt;
    // Where the old copy goes once the link stands (none: deleted before the move returns).
    std::function<void(const KeptCopy&)> free_later{};
    // The caller holds the journal lock for a whole run of folders.
    bool journal_held = false;
};

// The source is already at the target (one rename); link it, or put it back.
// Each road tells the journal its steps before it takes them.
[[nodiscard]] Status finish_rename_road(const RelocationPaths& paths, const std::optional<EntryIdentity>& target_id);
// The copying roads tell what their copy left out.
[[nodiscard]] Result<CopyReport> take_staged_road(const RelocationPaths& paths, const CopySettings& copy,
                                                  MoveJournal& journal);
// The target is this folder's own copy from an earlier attempt: brought up to date.
[[nodiscard]] Result<CopyReport> take_incremental_road(const RelocationPaths& paths, const CopySettings& copy,
                                                       MoveJournal& journal);

}  // namespace qv
