#pragma once
// A place a record names (a move's target, a kept copy) is trusted by what
// the file system says it is, never by its path: drive letters are
// reassigned, removable drives share mount points, and a program may make
// its folder again. Every step that links to, deletes, adopts, merges into
// or reports on such a place asks here first.

#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "core/relocate/journal/journal_record.h"

namespace qv {

enum class PlaceMatch {
    same,      // the very folder the record made
    absent,    // nothing there (its drive not connected?)
    other,     // another folder: another drive at that letter or mount point, or one made anew
    unproved,  // the record keeps no identity (written before identities were kept)
};

[[nodiscard]] PlaceMatch match_place(const std::optional<EntryIdentity>& recorded, const std::filesystem::path& place);

// The place may be used as the recorded one: the very folder, or one a record
// of an earlier version names (which keeps the old trust by path).
constexpr bool may_use(PlaceMatch m) { return m == PlaceMatch::same || m == PlaceMatch::unproved; }

// The two readings are of one drive: the file system's own id where both
// have one (a drive plugged in again gets another device number), else the device.
[[nodiscard]] bool same_drive(const EntryIdentity& recorded, const EntryIdentity& now);

// Fails, with the text for the user, unless `place` (the target, or where
// its data went) may be used as the folder `recorded` names; `target` and
// `source` name the move in that text.
[[nodiscard]] Status refuse_unless_recorded(const std::optional<EntryIdentity>& recorded,
                                            const std::filesystem::path& place, const std::filesystem::path& target,
                                            const std::filesystem::path& source);

// The drive the place is on, as the user knows it: a Windows drive, else the
// mount point that holds it (or would, when the place is not there).
[[nodiscard]] std::filesystem::path drive_of(const std::filesystem::path& place);

// "The drive now at E:\ is not the one App was moved to: connect that drive
// and start again"; `source` is the moved folder.
[[nodiscard]] Message other_drive_text(const std::filesystem::path& target, const std::filesystem::path& source);
// "The drive of E:\AppData\Local\App is not connected: ..." for an absent place.
[[nodiscard]] Message absent_drive_text(const std::filesystem::path& target, const std::filesystem::path& source);
// The text for a place that failed `match_place` (empty for one that may be used).
[[nodiscard]] Message place_refusal_text(PlaceMatch m, const std::filesystem::path& target,
                                             const std::filesystem::path& source);

}  // namespace qv
