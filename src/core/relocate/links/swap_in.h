#pragma once
// Putting a new entry in place of an old one without a moment where the
// old one's data has no home: the old entry is renamed into a backup (with
// retries, fallbacks and, on request, locking processes ended), the new one
// goes in, and only then is the backup deleted. On any failure after the
// backup the backup is renamed back. Moving a folder out (a link replaces
// it) and moving it back (it replaces the link) both go through here.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/copy/copy.h"
#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/journal/kept_copies.h"

namespace qv {

class MoveJournal;

// What a move lends the steps after its copy: who hears which step begins,
// and the pause flag the deletion of the old copy waits on (none: never).
struct SwapWatch {
    std::function<void(MoveStep)> entering;
    PauseFlag pause_flag;
    // How far the freeing of the old copy is: entries removed of the total
    // (0: not known); called now and then, on any thread.
    std::function<void(std::uint64_t removed, std::uint64_t total)> freeing;
    // When set, the old copy is not deleted here: once the link stands it is
    // listed as kept and handed to this, which deletes it later.
    std::function<void(const KeptCopy&)> free_later{};
};

struct SwapSteps {
    // After the backup, before the new entry: make the new copy complete and
    // put it on the disk. A failure puts the backup back.
    std::function<Status(const std::filesystem::path& backup)> prepare;
    // The new entry at the old place. A failure puts the backup back.
    std::function<Status()> put_in;
    // When set and the old entry is itself a link: called in place of the
    // whole swap (a link needs no backup).
    std::function<Status()> instead_for_link;
    SwapWatch watch{};
    // The entries below the old entry, once `prepare` has counted them (the
    // total of the freeing's progress); none: not counted.
    const std::uint64_t* entries = nullptr;
};

// `journal` (may be null) learns each backup path before the rename into it,
// the swapping step before the new entry goes in, and a backup that could not
// be deleted after it (the swap still succeeded).
[[nodiscard]] Status swap_in(const std::filesystem::path& source, AutoKill auto_kill, const SwapSteps& steps,
                             MoveJournal* journal);

// How the last pass treats the copy.
enum class LastPass {
    carry_changes,  // the target may hold more than the source: nothing there goes
    mirror,         // the target is this program's own copy: what the source lost goes too
};

// Writes that reached the old entry's data after it was copied (a program
// still running until the backup rename) are carried from `from` to `to`,
// and `to` is put on the disk, before the new entry goes in.
// `report`, when given, gets what the pass left out and the number of entries
// below `from`; what the copy before was refused (`told`) is not logged again.
[[nodiscard]] Status catch_up(const std::filesystem::path& from, const std::filesystem::path& to, LastPass pass,
                              CopyReport* report = nullptr, const RefusedKinds& told = {});

}  // namespace qv
