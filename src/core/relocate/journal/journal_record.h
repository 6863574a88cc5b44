#pragma once
// One move's record in the journal: where the folder went, which paths the
// move made, and the step it reached. Written before each step that the next
// run could not undo without it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/platform.h"

namespace qv {

// `out`: to the target and a link left behind; `back`: the target returned to the old place.
enum class JournalDirection { out, back };

enum class JournalStep {
    renaming,    // out: the folder is about to be renamed onto the target
    copying,     // out: copying into staging (or into the target); back: the target into staging
    backing_up,  // the entry at the old place is about to be renamed to `backup`
    swapping,    // the new copy is complete and on the disk; the new entry goes in at the old place
    dropping,    // back: the folder stands at the old place again; the target copy and backup go
    done,        // out: the link stands; a backup named here could not be deleted yet
    // out: the target is this program's own copy of the folder, which still
    // stands at the old place (the link failed): the next move resumes it.
    copied,
    // out: a complete copy of the folder lies in `staging` (marked), its
    // rename to the target refused; the next move to this target root resumes it.
    staged,
};

// A folder as the file system knows it (platform.h).
using EntryIdentity = EntryId;

struct JournalRecord {
    JournalDirection direction = JournalDirection::out;
    JournalStep step = JournalStep::done;
    std::filesystem::path source;   // the old place: the folder, later the link
    std::filesystem::path target;   // the folder's place under the target root
    std::filesystem::path staging;  // empty when the road has none
    std::filesystem::path backup;   // empty until a backup is aimed at
    std::uint64_t stamp = 0;        // when the record was last written
    // back, same file system: the target was renamed into staging, not copied.
    bool renamed = false;
    // out: the copy this program made at `target` (device, inode, birth), once
    // it holds one or just before its staging folder is renamed there; a folder
    // put at that path later is not it.
    std::optional<EntryIdentity> target_id{};
    // The folder renamed into `backup` (a rename keeps what the file system
    // calls it): only that folder is put back or deleted there.
    std::optional<EntryIdentity> backup_id{};
    // done: the folder Repair set aside from the old place, named here until
    // the link stands again (a kill between leaves it told at the next start).
    std::filesystem::path aside{};

    bool operator==(const JournalRecord&) const = default;
};

std::string_view step_text(JournalStep step);

// Steps at which a move's target is its own complete copy of the folder.
constexpr bool holds_own_copy(JournalStep step) {
    return step == JournalStep::copied || step == JournalStep::backing_up || step == JournalStep::swapping;
}

inline constexpr std::uint32_t journal_version = 1;

[[nodiscard]] Result<std::string> serialize_record(const JournalRecord& record);
// Strict: every key, known values only, one object; anything else is an error.
[[nodiscard]] Result<JournalRecord> parse_record(std::string_view text);

}  // namespace qv
