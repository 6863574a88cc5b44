#include "core/relocate/journal/recovery.h"

#include <fmt/format.h>

#include "core/copy/delete_tree_parallel.h"
#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/links/create_junction.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/journal/recovery_disk.h"
#include "core/relocate/roads/staging_folder.h"
#include "core/relocate/checks/target_claims.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"
#include "core/relocate/links/set_aside.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// What recovery did, and for the user what it needs to know (where the
// data is, which drive is expected); empty when the outcome says it all.
struct Settled {
    Settled(RecoveryOutcome o, Message why = {}) : outcome(o), detail(std::move(why)) {}  // NOLINT: an outcome is one
    RecoveryOutcome outcome;
    Message detail;
};
using Outcome = Result<Settled>;

StagingFolder staging_of(const JournalRecord& r) {
    return StagingFolder(r.staging.parent_path(), r.source);
}

// Only the folder the move renamed there goes; anything else at that path stays.
Status drop_backup(const JournalRecord& r) {
    if (r.backup.empty() || !platform().read_link_metadata(r.backup)) return {};
    if (!is_link_entry(r.backup) && !may_use(match_place(r.backup_id, r.backup))) {
        log_line(fmt::format("recovery: the backup is not the folder the move renamed there, left alone {}",
                             path_text(r.backup)));
        return {};
    }
    return delete_tree_parallel(r.backup);
}

Status record_done(JournalRecord r) {
    r.direction = JournalDirection::out;
    r.step = JournalStep::done;
    r.backup.clear();
    r.backup_id.reset();
    r.renamed = false;
    return save_record(std::move(r));
}

// The old folder is back in place. The complete copy the move made stays
// recorded as its own (by identity), so the next move resumes it rather
// than refuse it, even when its drive is away now.
// A folder set aside on the way was told at this start: the record forgets it.
Outcome rolled_back_keeping_copy(const JournalRecord& r, const RecordDisk& d, Message why = {}) {
    JournalRecord kept = r;
    kept.aside.clear();
    if (!d.target && !r.target_id) {
        remove_record(r.source);
    } else if (auto noted = note_own_copy(std::move(kept)); !noted) {
        return fail(noted.error());
    }
    staging_of(r).release();
    return Settled{RecoveryOutcome::rolled_back, std::move(why)};
}

// The backup goes back to the old place. Whatever stands there now (a
// program that made its folder again, a half-made link of ours) is set
// aside or removed as a link, never merged or deleted.
Outcome put_backup_back(const JournalRecord& r, const RecordDisk& d, Message why = {}) {
    if (!is_link_entry(r.backup) && !may_use(match_place(r.backup_id, r.backup)))
        return Settled{RecoveryOutcome::mismatch, std::move(why)};
    if (d.source == SourceState::our_link) {
        QV_TRY(platform().remove_link(r.source));
    } else if (d.source != SourceState::absent) {
        const auto stamp = unix_seconds(platform().system_now());
        // Named first: a kill before the backup is back leaves it told at the next start.
        (void)note_aside(r.source, aside_name(r.source.parent_path(), path_text(r.source.filename()), stamp));
        auto aside = set_aside_retrying(r.source, stamp);
        if (!aside) return fail(with_cause(aside.error(), say("原来的数据在备份 {} 中", {path_text(r.backup)})));
        Message moved = say("旧位置新出现的内容已移到 {}", {path_text(*aside)});
        why = why.empty() ? std::move(moved) : say("{}; {}", {std::move(why), std::move(moved)});
    }
    if (auto restored = platform().rename_entry(r.backup, r.source); !restored)
        return fail(with_cause(restored.error(), say("原来的数据在备份 {} 中", {path_text(r.backup)})));
    return rolled_back_keeping_copy(r, d, std::move(why));
}

// The target's place does not hold the folder the move made (another drive
// there, or none): nothing is linked to it and no backup goes. A whole
// backup goes back; without one everything stays, and the user is told
// which drive to connect.
Outcome refuse_place(const JournalRecord& r, const RecordDisk& d, PlaceMatch place) {
    Message why = place_refusal_text(place, r.target, r.source);
    log_line(fmt::format("recovery: the target is not the recorded folder {}: {}", path_text(r.target),
                         place == PlaceMatch::other ? "another folder" : "absent"));
    if (d.backup && d.source != SourceState::our_link) return put_backup_back(r, d, std::move(why));
    return Settled{RecoveryOutcome::mismatch, std::move(why)};
}

// The link the move made, placed and read back as health reads it; one
// that does not read back right goes again (only the link).
Status link_to_target(const JournalRecord& r) {
    if (auto made = create_junction(r.source, r.target); !made) return made;
    auto confirmed = confirm_link(r.source, r.target, r.target_id);
    if (!confirmed) (void)platform().remove_link(r.source);
    return confirmed;
}

// The target is complete: the link goes in (unless it stands), then the backup goes.
// A link that cannot be placed puts a whole backup back: the data is never
// left where only the backups folder knows it.
Outcome finish_link(const JournalRecord& r, const RecordDisk& d) {
    if (const PlaceMatch place = match_place(r.target_id, r.target); !may_use(place)) return refuse_place(r, d, place);
    if (d.source == SourceState::absent) {
        if (auto made = link_to_target(r); !made) {
            log_line(fmt::format("recovery: the link cannot be placed {}: {}", path_text(r.source), made.error().message()));
            if (d.backup) return put_backup_back(r, d, say("无法创建链接: {}", {made.error().text()}));
            return fail(made.error());
        }
    }
    // The link stands: a backup that will not go is an old copy like any kept one.
    if (auto dropped = drop_backup(r); !dropped) {
        QV_TRY(remember_kept_copy({r.source, r.backup, {}, r.backup_id}));
    }
    QV_TRY(record_done(r));
    return Settled{RecoveryOutcome::finished};
}

Outcome recover_out(const JournalRecord& r, const RecordDisk& d) {
    const bool folder = d.source == SourceState::folder;
    const bool absent = d.source == SourceState::absent;
    switch (r.step) {
        case JournalStep::done:  // the backup stayed after the move
            if (d.source != SourceState::our_link || !d.target) return Settled{RecoveryOutcome::mismatch};
            return finish_link(r, d);
        case JournalStep::renaming:
            if (folder && !d.target) break;  // the rename never happened
            if ((absent || d.source == SourceState::our_link) && d.target) return finish_link(r, d);
            return Settled{RecoveryOutcome::mismatch};
        case JournalStep::copying:
            if (!folder) return Settled{RecoveryOutcome::mismatch};
            if (d.staging) staging_of(r).discard();
            // The staging folder had just got the target's name: the record
            // named that folder before the rename. A marker alone proves
            // nothing (the user may have removed the staging folder since).
            else if (d.target && is_recorded_folder(r.target_id, r.target)) return rolled_back_keeping_copy(r, d);
            else staging_of(r).release();
            break;
        case JournalStep::backing_up:
            if (folder && !d.backup) return rolled_back_keeping_copy(r, d);  // the backup was never made
            // The copy may lack what reached the old folder late: the backup
            // goes back, and a folder made anew at the old place goes aside.
            if (d.backup) return put_backup_back(r, d);
            // The backup is gone (a boot emptied its folder): the target is
            // the only copy left, and the program gets it back through the link.
            if (absent && d.target) return finish_link(r, d);
            return Settled{RecoveryOutcome::mismatch};
        case JournalStep::swapping:
            // The target is complete and on the disk: the move is finished
            // whether or not the backup is still there.
            if (absent || d.source == SourceState::our_link) {
                if (d.target) return finish_link(r, d);
                // The target's drive is away: the whole backup comes home.
                if (d.backup) return refuse_place(r, d, PlaceMatch::absent);
                return Settled{RecoveryOutcome::mismatch, absent_drive_text(r.target, r.source)};
            }
            // A program made its folder again while the link went in.
            if (d.backup) return put_backup_back(r, d);
            return Settled{RecoveryOutcome::mismatch};
        default:
            return Settled{RecoveryOutcome::mismatch};
    }
    remove_record(r.source);
    return Settled{RecoveryOutcome::rolled_back};
}

// The link stays as it was: the target returns from staging (or the copy goes).
Outcome roll_back_move_back(const JournalRecord& r, const RecordDisk& d) {
    if (r.renamed) {
        if (d.staging && !d.target) {
            QV_TRY(platform().rename_entry(r.staging, r.target));
        } else if (d.staging || !d.target) {
            return Settled{RecoveryOutcome::mismatch};
        }
        staging_of(r).release();
    } else {
        if (const PlaceMatch place = match_place(r.target_id, r.target); !may_use(place))
            return Settled{RecoveryOutcome::mismatch, place_refusal_text(place, r.target, r.source)};
        if (d.staging) staging_of(r).discard();
    }
    QV_TRY(record_done(r));
    return Settled{RecoveryOutcome::rolled_back};
}

// The target copy goes only when it is the folder the move made; another
// drive's folder at its path stays, and the real copy is listed to be
// deleted once its drive is back.
Status drop_target_copy(const JournalRecord& r, const RecordDisk& d) {
    if (r.renamed || !d.target || same_entry(r.source, r.target)) return {};
    const PlaceMatch place = match_place(r.target_id, r.target);
    if (may_use(place)) return delete_tree_parallel(r.target);
    log_line(fmt::format("recovery: the target copy is not the recorded folder, left alone {}", path_text(r.target)));
    if (!r.target_id) return {};
    return remember_kept_copy({r.source, r.target, place_refusal_text(place, r.target, r.source), r.target_id});
}

// The folder stands at the old place again: it goes to the disk, then the
// target copy and the link's backup go.
Outcome drop_after_move_back(const JournalRecord& r, const RecordDisk& d) {
    QV_TRY(platform().flush_file_system(r.source));
    QV_TRY(drop_target_copy(r, d));
    QV_TRY(drop_backup(r));
    staging_of(r).release();
    remove_record(r.source);
    return Settled{RecoveryOutcome::finished};
}

Outcome recover_back(const JournalRecord& r, RecordDisk d) {
    const bool absent = d.source == SourceState::absent;
    switch (r.step) {
        case JournalStep::copying:
            if (d.source != SourceState::our_link) return Settled{RecoveryOutcome::mismatch};
            return roll_back_move_back(r, d);
        case JournalStep::backing_up:
            if (d.source == SourceState::our_link && !d.backup) return roll_back_move_back(r, d);
            if (!absent || !d.backup) return Settled{RecoveryOutcome::mismatch};
            QV_TRY(platform().rename_entry(r.backup, r.source));
            return roll_back_move_back(r, d);
        case JournalStep::swapping:
            // The swap was undone but the data could not go back to the target.
            if (d.source == SourceState::our_link && !d.backup) return roll_back_move_back(r, d);
            if (absent && d.staging && d.backup) {
                QV_TRY(platform().rename_entry(r.staging, r.source));
                return drop_after_move_back(r, d);
            }
            if (d.source == SourceState::folder && !d.staging) return drop_after_move_back(r, d);
            return Settled{RecoveryOutcome::mismatch};
        case JournalStep::dropping:
            if (d.source != SourceState::folder) return Settled{RecoveryOutcome::mismatch};
            return drop_after_move_back(r, d);
        default:
            return Settled{RecoveryOutcome::mismatch};
    }
}

std::string_view outcome_word(RecoveryOutcome o) {
    switch (o) {
        case RecoveryOutcome::finished: return "finished";
        case RecoveryOutcome::rolled_back: return "rolled back";
        case RecoveryOutcome::mismatch: return "left alone, the disk does not match";
        case RecoveryOutcome::unreadable: return "left alone, unreadable";
        case RecoveryOutcome::failed: return "failed";
        case RecoveryOutcome::busy: return "left alone, another process holds the journal";
        case RecoveryOutcome::kept_copy: return "old copy kept";
        case RecoveryOutcome::set_aside: return "set-aside folder told";
    }
    return "";
}

RecoveryNote recover_one(const JournalRecord& r) {
    const RecordDisk disk = look_at_disk(r);
    const bool back = r.direction == JournalDirection::back;
    auto outcome = back ? recover_back(r, disk) : recover_out(r, disk);
    const RecoveryOutcome result = outcome ? outcome->outcome : RecoveryOutcome::failed;
    // Left alone with the original in the backup: the user is told where it is.
    const bool backup_named = result == RecoveryOutcome::mismatch && disk.backup &&
                              platform().read_link_metadata(r.backup).has_value();
    RecoveryNote note{.outcome = result, .move_back = back, .folder = r.source,
                      .detail = !outcome ? outcome.error().text() : outcome->detail,
                      .backup = backup_named ? r.backup : fs::path()};
    log_line(fmt::format("recovery {} {} step={}: {}{}{}", back ? "move_back" : "move", path_text(r.source),
                         step_text(r.step), outcome_word(note.outcome),
                         note.detail.empty() ? std::string() : ": " + chinese_text(note.detail),
                         note.backup.empty() ? std::string() : "; the data is in " + path_text(note.backup)));
    return note;
}

// Told at each start until the link stands again; then once more, and
// forgotten. One that never got there (or was taken away) is forgotten.
std::optional<RecoveryNote> tell_aside(const JournalRecord& r) {
    if (r.aside.empty()) return std::nullopt;
    const bool there = platform().read_link_metadata(r.aside).has_value();
    if (!there || (is_link_entry(r.source) && same_entry(r.source, r.target))) (void)note_aside(r.source, {});
    if (!there) return std::nullopt;
    log_line(fmt::format("recovery: Repair set {} aside", path_text(r.aside)));
    return RecoveryNote{.outcome = RecoveryOutcome::set_aside, .move_back = false, .folder = r.aside, .detail = {}};
}

RecoveryNote kept_note(const KeptCopy& kept) {
    return {.outcome = RecoveryOutcome::kept_copy, .move_back = false, .folder = kept.copy, .detail = kept.cause};
}

}  // namespace

std::vector<RecoveryNote> recover_moves(const RecoveryProgress& progress) {
    std::vector<RecoveryNote> notes;
    // A move under way in another process is not an interrupted one.
    auto lock = lock_journal();
    if (!lock) {
        notes.push_back({RecoveryOutcome::busy, false, {}, lock.error().text()});
        return notes;
    }
    remove_unfinished_writes();
    auto records = load_journal();
    if (!records) {
        log_line(fmt::format("journal cannot be read: {}", records.error().message()));
        return notes;
    }
    for (const auto& stored : *records) {
        if (!stored.record) {
            log_line(fmt::format("journal record left alone {}: {}", path_text(stored.file),
                                 stored.record.error().message()));
            notes.push_back({RecoveryOutcome::unreadable, false, stored.file, stored.record.error().message()});
            continue;
        }
        if (auto told = tell_aside(*stored.record)) notes.push_back(*told);
        if (stored.record->step == JournalStep::done && stored.record->backup.empty()) continue;
        // A copy kept for the next move of its folder: nothing was interrupted.
        if (stored.record->step == JournalStep::copied) continue;
        if (stored.record->step == JournalStep::staged) {
            // Deleted by the user since: nothing is left to name.
            if (!staging_of(*stored.record).holds_ours()) remove_record(stored.record->source);
            continue;
        }
        notes.push_back(recover_one(*stored.record));
    }
    for (const auto& kept : drop_kept_copies(std::nullopt, progress)) notes.push_back(kept_note(kept));
    return notes;
}

std::vector<fs::path> drop_kept_backup(const fs::path& folder) {
    std::vector<fs::path> copies;
    for (const auto& kept : kept_copies())
        if (kept.folder == folder) copies.push_back(kept.copy);
    if (auto record = find_record(folder); record && record->step == JournalStep::done && !record->backup.empty()) {
        copies.push_back(record->backup);
        (void)recover_one(*record);
    }
    (void)drop_kept_copies(folder);
    std::erase_if(copies, [](const fs::path& copy) { return platform().read_link_metadata(copy).has_value(); });
    return copies;
}

Message recovery_message(const RecoveryNote& note) {
    const std::string folder = path_text(note.folder);
    const Message& detail = note.detail;
    switch (note.outcome) {
        case RecoveryOutcome::finished:
            return say(note.move_back ? "已完成中断的迁回: {}" : "已完成中断的迁移: {}", {folder});
        case RecoveryOutcome::rolled_back:
            if (!note.detail.empty())
                return say(note.move_back ? "已撤回中断的迁回: {}（{}）" : "已撤回中断的迁移: {}（{}）", {folder, detail});
            return say(note.move_back ? "已撤回中断的迁回: {}" : "已撤回中断的迁移: {}", {folder});
        case RecoveryOutcome::mismatch: {
            const std::string backup = path_text(note.backup);
            if (note.detail.empty() && !note.backup.empty())
                return say("迁移记录与磁盘不符，未做处理: {}；原来的数据在备份 {} 中", {folder, backup});
            if (note.detail.empty()) return say("迁移记录与磁盘不符，未做处理: {}", {folder});
            Message text = say("未做处理: {}：{}", {folder, detail});
            if (note.backup.empty()) return text;
            return say("{}{}", {std::move(text), say("；原来的数据在备份 {} 中", {backup})});
        }
        case RecoveryOutcome::unreadable: return say("迁移记录无法读取，未做处理: {}", {folder});
        case RecoveryOutcome::failed: return say("处理中断的迁移失败: {}: {}", {folder, detail});
        case RecoveryOutcome::busy: return detail;
        case RecoveryOutcome::kept_copy: return say("旧副本仍无法删除，下次启动时再试: {}: {}", {folder, detail});
        case RecoveryOutcome::set_aside: return say("占据旧位置的文件夹已移到 {}，请从中取走需要的内容", {folder});
    }
    return {};
}

std::string recovery_text(const RecoveryNote& note) { return render(recovery_message(note), current_language()); }

}  // namespace qv

namespace qv {

Message recovery_status_message(const std::vector<RecoveryNote>& notes) {
    Message line;
    for (const auto& note : notes)
        line = line.empty() ? recovery_message(note) : say("{}; {}", {std::move(line), recovery_message(note)});
    return line;
}

std::string recovery_status(const std::vector<RecoveryNote>& notes) {
    return render(recovery_status_message(notes), current_language());
}

}  // namespace qv
