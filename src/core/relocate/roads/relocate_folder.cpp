#include "core/relocate/roads/relocate_folder.h"

#include "core/relocate/move.h"

#include <fmt/format.h>

#include <optional>

#include "core/folder.h"
#include "core/folder_overlap.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/log/log.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/links/create_junction.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/checks/known_folders.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/move_roads.h"
#include "core/relocate/health/relocated_list.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/checks/target_claims.h"
#include "core/relocate/checks/target_drive.h"
#include "core/relocate/checks/target_roots.h"
#include "core/relocate/checks/target_room.h"
#include "core/scanner/roots.h"
#include "base/utf8_text.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The source is the link an earlier move of this folder left.
bool moved_before(const RelocationPaths& paths) {
    return is_link_entry(paths.source) && same_entry(paths.source, paths.target);
}

// Any other link would be moved as a link (its data never leaves, or the
// chain dangles); a mount point inside would be walked into, and emptied
// with the old copy.
Status refuse_what_cannot_move(const RelocationPaths& paths) {
    if (moved_before(paths)) return {};
    if (is_link_entry(paths.source))
        return fail(say("源路径是一个链接，已拒绝迁移: {}", {path_text(paths.source)}));
    auto mounts = platform().mounts_within(paths.source);
    if (!mounts) return fail(with_cause(mounts.error(), "无法检查源目录中的挂载点"));
    if (!mounts->empty())
        return fail(say("源目录中含有挂载点（另一个文件系统），已拒绝迁移: {}", {path_text(mounts->front())}));
    return {};
}

// Copying a folder into a place inside itself would fill the disk, and
// linking a folder to itself would delete it: refuse before anything moves.
// A source that is already a link to its target (an earlier move) is fine.
Status refuse_overlap(const RelocationPaths& paths) {
    if (moved_before(paths)) return {};
    if (lies_within(paths.target, paths.source))
        return fail(say("目标路径位于源目录之内或就是源目录本身，已拒绝迁移: {}", {path_text(paths.target)}));
    if (platform().read_metadata(paths.target) && lies_within(paths.source, paths.target))
        return fail(say("源目录位于目标路径之内，已拒绝迁移: {}", {path_text(paths.source)}));
    return {};
}

// An application-data root inside the other (Local under Roaming, say) is
// counted apart by the scan; moved as the other's folder it would go whole.
Status refuse_holding_a_root(const fs::path& source) {
    auto roots = read_scan_roots();
    if (!roots) return {};
    for (const auto& root : {roots->local, roots->roaming}) {
        auto full = full_path(path_from_utf8(root));
        if (full && lies_within(*full, source))
            return fail(say("{} 是（或包含）应用数据根目录 {}，不能整个迁移，已拒绝", {path_text(source), path_text(*full)}));
    }
    return {};
}

// Moved before, its link standing: the folder at the target must still be
// the one that move made, not another drive's at the same place.
Status refuse_another_drive(const RelocationPaths& paths) {
    const auto record = find_record(paths.source);
    if (!record || record->target != paths.target) return {};
    return refuse_unless_recorded(with_known_target(*record).target_id, paths.target, paths.target, paths.source);
}

// The kind root's own name says which root the folder came from.
RootKind kind_of(const fs::path& kind_root) {
    return kind_root.filename() == root_kind_text(RootKind::Roaming) ? RootKind::Roaming : RootKind::Local;
}

// Before anything is written under the target root. A kind root inside
// another relocated folder's data leaves with it when that one is moved back;
// a folder holding such data strands that folder's link when it moves.
Status refuse_what_is_not_ours(const RelocationPaths& paths, const fs::path& kind_root) {
    if (auto known = refuse_known_folder(paths.source, kind_of(kind_root)); !known) return known;
    if (auto stranded = refuse_over_recorded_backup(paths.source); !stranded) return stranded;
    if (moved_before(paths)) return refuse_another_drive(paths);
    if (auto inside = refuse_inside_relocated(kind_root, paths.source); !inside) return inside;
    if (auto holds = refuse_holding_relocated(paths.source, paths.source); !holds) return holds;
    if (auto theirs = refuse_target_of_another(paths); !theirs) return theirs;
    if (auto earlier = refuse_own_copy_elsewhere(paths); !earlier) return earlier;
    if (!platform().read_link_metadata(paths.target)) return {};
    if (auto claimed = claim_existing_target(paths); !claimed) return claimed;
    return refuse_holding_relocated(paths.target, paths.source);
}

// Every check before anything is written; the first refusal is the answer.
Status check_before_moving(const RelocationPaths& paths, const fs::path& kind_root) {
    if (auto movable = refuse_what_cannot_move(paths); !movable) return movable;
    if (auto root = refuse_holding_a_root(paths.source); !root) return root;
    if (auto apart = refuse_overlap(paths); !apart) return apart;
    auto target = platform().read_metadata(paths.target);
    if (target && !target->is_directory())
        return fail(say("目标路径已存在且不是目录: {}", {path_text(paths.target)}));
    // Its linked subfolders' data lives in an earlier target: a move elsewhere
    // would copy the links, and that data would be listed nowhere. Asked
    // first: no other refusal may tell the user to delete that copy.
    if (auto moved = partly_moved_target(paths.source, true); moved && *moved != paths.target)
        return fail(say("{} 只迁移了部分子文件夹（数据在 {}），只能再次迁移到同一目标根目录来完成，"
                        "已拒绝迁移到其他位置",
                        {path_text(paths.source), path_text(*moved)}));
    if (auto ours = refuse_what_is_not_ours(paths, kind_root); !ours) return ours;
    if (auto linkable = check_link_can_be_made(paths.source, paths.target); !linkable) return linkable;
    return refuse_unfit_drive(paths.source, kind_root);
}

// Without auto-kill a folder in use would be copied in full and only then
// refused, when its old copy cannot be set aside: refused here, before the
// first byte, and the window's row told who uses it now.
Status refuse_busy(const fs::path& source, const CopySettings& copy) {
    // A source that is already our link (an earlier move being finished):
    // its users work on the target, which stays where it is.
    if (copy.auto_kill == AutoKill::yes || is_link_entry(source)) return {};
    // One question to the system: the lock files' holders are asked for only
    // when a step fails (a walk and a lookup per lock file cost every move).
    auto found = platform().pids_using_each({source});
    if (!found || found->size() != 1 || found->front().empty()) return {};
    ProcessList users;
    for (auto pid : found->front()) users.push_back({pid, platform().process_name(pid).value_or(std::string())});
    EventSender events = copy.events;
    (void)events.send(FolderUsers{source, users});
    return fail(say("{} 正被其他程序使用: {}。请先关闭这些程序，或勾选“自动结束占用进程”后重试",
                    {path_text(source), process_list_text(users)}));
}

// What is still held after this shows up in the move itself.
void end_who_holds(const fs::path& source) {
    const ProcessList ended = terminate_locking_processes(source);
    if (!ended.empty()) log_line(fmt::format("auto_kill before the move pids={}", pid_list_text(pids_of(ended))));
}

Result<RelocationPaths> relocation_paths(const fs::path& source_path, const fs::path& kind_root) {
    if (!platform().read_metadata(source_path)) return fail(say("源路径不存在: {}", {path_text(source_path)}));
    const fs::path source = without_trailing_separator(source_path);
    const auto name = last_component(source);
    if (!name) return fail(say("无效的源路径"));
    return RelocationPaths{
        .source = source,
        .target = kind_root / *name,
        .staging = StagingFolder(kind_root, source),
    };
}

// A copying road's result; what its copy left out goes to the log, since
// those entries are gone once the old folder is.
Result<MoveOutcome> outcome_of_road(const fs::path& source, MoveRoad road, const Result<CopyReport>& copied) {
    QV_TRY(copied);
    if (copied->skipped_specials > 0)
        log_line(fmt::format("move_and_link {} left out {} sockets or devices", path_text(source),
                             copied->skipped_specials));
    return MoveOutcome{road, copied->skipped_specials, {}};
}

Result<MoveOutcome> move_by_the_road_that_fits(const RelocationPaths& paths, const CopySettings& copy, MoveJournal& journal) {
    if (platform().read_metadata(paths.target))
        return outcome_of_road(paths.source, MoveRoad::incremental, take_incremental_road(paths, copy, journal));
    // The copy an earlier attempt left in staging is carried on, not redone.
    if (paths.staging.holds_ours()) return outcome_of_road(paths.source, MoveRoad::staged_copy, take_staged_road(paths, copy, journal));
    // One rename puts the folder at the target: the next run finishes the link.
    // Named before the rename (which keeps what the file system calls it):
    // from then on the target is known by identity, not by its path.
    QV_TRY(journal.name_copy(paths.source));
    QV_TRY(journal.enter(JournalStep::renaming));
    if (platform().rename_entry(paths.source, paths.target)) {
        QV_TRY(finish_rename_road(paths, journal.record().target_id));
        return MoveOutcome{MoveRoad::rename, 0, {}};
    }
    // Why the rename failed does not matter: a copy works across volumes and around locks.
    log_line(fmt::format("rename failed {} -> {}, fallback to staged copy", path_text(paths.source),
                         path_text(paths.target)));
    return outcome_of_road(paths.source, MoveRoad::staged_copy, take_staged_road(paths, copy, journal));
}

}  // namespace

Status check_relocation(const fs::path& source_path, const fs::path& kind_root_path, const CopySettings& copy) {
    auto source = full_path(source_path);
    auto kind_root = full_path(kind_root_path);
    if (!source || !kind_root) return fail(source ? kind_root.error() : source.error());
    auto paths = relocation_paths(*source, *kind_root);
    QV_TRY(paths);
    if (auto checked = check_before_moving(*paths, *kind_root); !checked)
        return fail(checked.error().marked(FailureKind::refused));
    if (auto idle = refuse_busy(paths->source, copy); !idle) return fail(idle.error().marked(FailureKind::refused));
    // An existing target is this folder's own copy: the incremental road weighs only what is missing.
    if (auto room = check_target_room(paths->source, paths->target, copy.source_size); !room)
        return fail(room.error().marked(FailureKind::refused));
    return {};
}

Result<MoveOutcome> relocate_folder_reporting(const fs::path& source_path, const fs::path& kind_root_path,
                                              const CopySettings& copy) {
    auto source = full_path(source_path);
    auto kind_root = full_path(kind_root_path);
    if (!source || !kind_root) return fail(source ? kind_root.error() : source.error());
    log_line(fmt::format("move_and_link start source={} target_root={}", path_text(*source), path_text(*kind_root)));
    // Held until the record below is settled: a second process must not take this move for an interrupted one.
    std::optional<JournalLock> lock;
    if (!copy.journal_held) {
        auto held = lock_journal();
        QV_TRY(held);
        lock.emplace(std::move(*held));
    }
    auto paths = relocation_paths(*source, *kind_root);
    QV_TRY(paths);
    if (auto checked = check_before_moving(*paths, *kind_root); !checked)
        return fail(checked.error().marked(FailureKind::refused));
    if (auto idle = refuse_busy(paths->source, copy); !idle) return fail(idle.error().marked(FailureKind::refused));
    // Made only once nothing refuses the move: a refusal leaves the target drive as it was.
    if (auto made = ensure_target_root(*kind_root); !made) return fail(made.error().marked(FailureKind::refused));
    // Our staging copy of an earlier attempt is resumed where the staged road
    // will run; beside an existing target it is stale.
    if (platform().read_link_metadata(paths->target) || !paths->staging.holds_ours()) {
        QV_TRY(paths->staging.clear_leftover());
    }
    // Only once the move is allowed and this process holds the journal.
    if (copy.auto_kill == AutoKill::yes) end_who_holds(paths->source);
    // Moved before: the record written below would forget an old copy that move had to keep.
    for (auto& gone : drop_kept_backup(paths->source)) {
        EventSender events = copy.events;
        (void)events.send(EarlierCopyDeleted{paths->source, std::move(gone)});
    }

    // An existing target passed the checks as this folder's own copy: a refusal
    // before the first step (no room, say) must not forget whose it is.
    const bool resuming = platform().read_link_metadata(paths->target).has_value();
    // The copy was proved this folder's own by its record: that record's identity goes on.
    const auto earlier = resuming ? find_record(paths->source) : std::nullopt;
    MoveJournal journal(JournalRecord{
        .direction = JournalDirection::out,
        .step = resuming ? JournalStep::copied : JournalStep::copying,
        .source = paths->source,
        .target = paths->target,
        .staging = paths->staging.path(),
        .backup = {},
        .stamp = 0,
        .renamed = false,
        .target_id = earlier && earlier->target == paths->target ? earlier->target_id : std::nullopt,
    });
    auto outcome = move_by_the_road_that_fits(*paths, copy, journal);
    journal.close_after_move();
    if (outcome && journal.backup_kept()) outcome->backup_kept = *journal.backup_kept();
    return outcome;
}

}  // namespace qv
