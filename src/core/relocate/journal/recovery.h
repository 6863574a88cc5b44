#pragma once
// At start: every move the journal shows unfinished is finished or rolled
// back, whichever keeps all data, judged from the record and the disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"
#include "core/relocate/journal/recovery_note.h"

namespace qv {

// What recovery is deleting now (an old copy a run left) and how many of
// its entries are gone; called now and then, on any thread.
using RecoveryProgress = std::function<void(const std::filesystem::path& place, std::uint64_t removed)>;

// Works through the journal; one note per record that was not already done,
// and one per old copy that still cannot be deleted. Seconds when an old
// copy of many files is left: the window runs it on a worker.
std::vector<RecoveryNote> recover_moves(const RecoveryProgress& progress = {});

// The old copies earlier moves of `folder` had to keep, deleted now as the
// next start would (and logged the same way), before a move or a move back
// of it. One that still cannot be deleted stays listed. Returns the copies
// that went.
std::vector<std::filesystem::path> drop_kept_backup(const std::filesystem::path& folder);

// The note for the user, in the current language.
std::string recovery_text(const RecoveryNote& note);
// The same as a value, for a front end's language.
Message recovery_message(const RecoveryNote& note);
// All notes on one line (the status line), "" when there are none.
std::string recovery_status(const std::vector<RecoveryNote>& notes);
Message recovery_status_message(const std::vector<RecoveryNote>& notes);

}  // namespace qv
