#pragma once
// The move journal: one small record per folder in the program's cache
// folder, beside the scan cache. A finished move's record stays: it is the
// list of relocated folders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/relocate/journal/journal_record.h"

namespace qv {

// `journal` in the cache folder: the user's own folder (0700), not a link.
[[nodiscard]] Result<std::filesystem::path> journal_folder();

// One file of the journal as read back.
struct StoredRecord {
    std::filesystem::path file;
    Result<JournalRecord> record;  // an error: damaged or not ours, never acted on
};
// Every record, in file-name order; nothing when the journal was never made.
[[nodiscard]] Result<std::vector<StoredRecord>> load_journal();
// Deletes what record writes killed before their rename left in the journal
// (only files named as ours); the record itself is as it was before.
void remove_unfinished_writes();
// The record of the folder at `source`, if the journal holds one.
[[nodiscard]] std::optional<JournalRecord> find_record(const std::filesystem::path& source);

// The folder at `folder` (not a link), as a record names it.
[[nodiscard]] std::optional<EntryIdentity> folder_identity(const std::filesystem::path& folder);

// `folder` is the very folder `recorded` names. Without a birth time on
// record a reused inode number could pass for it: nothing is proved then.
[[nodiscard]] bool is_recorded_folder(const std::optional<EntryIdentity>& recorded,
                                      const std::filesystem::path& folder);

// The finished record of `source` names `aside` (empty: names none) as the
// folder Repair set aside there.
[[nodiscard]] Status note_aside(const std::filesystem::path& source, const std::filesystem::path& aside);

// Writes the record (stamped now) in one step that survives a crash.
[[nodiscard]] Status save_record(JournalRecord record);
// Forgets the folder at `source` (a failure is logged, not reported).
void remove_record(const std::filesystem::path& source);

// The record of the move under way, rewritten at each step. A step whose
// record cannot be written is not taken.
class MoveJournal {
public:
    explicit MoveJournal(JournalRecord record) : record_(std::move(record)) {}

    const JournalRecord& record() const { return record_; }
    [[nodiscard]] Status enter(JournalStep step);
    // Written with the next step.
    void set_renamed(bool renamed) { record_.renamed = renamed; }
    // The folder about to be renamed onto the target is this move's copy:
    // recorded first, so a crash right after the rename still proves it ours.
    [[nodiscard]] Status name_copy(const std::filesystem::path& folder);
    // The folder about to be set aside from the old place (empty: none now),
    // named first so that a kill before it is told still leaves it named.
    [[nodiscard]] Status name_aside(const std::filesystem::path& aside);
    // Enters backing_up with the backup path the next rename aims at.
    [[nodiscard]] Status aim_backup(const std::filesystem::path& backup);
    // The link stands but the backup could not be deleted, for `cause`
    // (listed among the kept copies; the next start deletes it).
    void keep_backup(Message cause) { backup_kept_ = std::move(cause); }
    const std::optional<Message>& backup_kept() const { return backup_kept_; }
    // The move is over: a record of a link that stands stays (as done); one
    // with nothing at the old place stays for the next start; one whose target
    // is this move's complete copy stays (as copied), and so does one whose
    // complete copy is still in staging (as staged); any other goes.
    void close_after_move();
    // The record names a backup that still holds the folder's data (putting
    // it back failed): nothing else may be done at the old place.
    bool holds_backup() const;

private:
    bool owns_target() const;

    JournalRecord record_;
    std::optional<Message> backup_kept_;
};

}  // namespace qv
