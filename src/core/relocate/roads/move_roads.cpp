#include "core/relocate/roads/move_roads.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/locks/in_use_retry.h"
#include "core/locks/locks.h"
#include "core/log/log.h"
#include "core/copy/copy.h"
#include "core/copy/copy_context.h"
#include "core/relocate/links/create_junction.h"
#include "core/relocate/health/folder_health.h"
#include "core/copy/delete_tree_parallel.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/links/place_junction.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/checks/target_room.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/link_children.h"
#include "core/relocate/links/set_aside.h"

namespace qv {

namespace {

// The user ended the move (a file cut short says only that it stopped).
bool cancelled(const CopySettings& copy) { return copy.cancel.is_set(); }

// The whole copy stays in staging, marked as ours, for the next attempt to
// carry on; the source is untouched.
Error staging_kept(const Error& e, const StagingFolder& staging) {
    const ProcessList users = find_locking_processes(staging.path());
    log_line(fmt::format("rename partial failed {}: {} pids={}", path_text(staging.path()), e.message(),
                         pid_list_text(pids_of(users))));
    return e.wrap(say("整理目标目录失败: {}。可能被占用，相关进程: {}。已复制的内容保留在 {}，再次迁移时继续使用",
                      {e.innermost().text(), process_list_text(users), path_text(staging.path())}));
}

// After a copy the old folder still holds the only complete original, so
// place_junction backs it up first; when even that fails, link what can be.
Status link_after_copy(const RelocationPaths& paths, const CopySettings& copy, MoveJournal& journal, LastPass pass,
                       const CopyReport& copied) {
    const SwapWatch watch{
        .entering = [events = copy.events](MoveStep step) mutable { (void)events.send(MovePhase{step}); },
        .pause_flag = copy.pause_flag,
        .freeing = [events = copy.events](std::uint64_t removed, std::uint64_t total) mutable {
            (void)events.send(StepProgress{removed, total});
        },
        .free_later = copy.free_later,
    };
    auto placed = place_junction(paths.source, paths.target, copy.auto_kill, copy.verify, &journal, pass, watch,
                                 copied.refused_kinds);
    if (placed) return {};
    const Error& e = placed.error();
    log_line(fmt::format("root junction failed: {}", e.message()));
    // A copy that proved different from the old folder is not used, not even in part.
    if (is_verify_failure(e)) return placed;
    // What stands at the old place is not the user's folder (that is in the backup): left as it is.
    if (journal.holds_backup()) return placed;
    // The target is not the folder this move made (another drive there now): nothing is linked into it.
    if (!may_use(match_place(journal.record().target_id, paths.target))) return placed;
    const ChildLinks links =
        link_children(paths.source, paths.target, copy.auto_kill, copy.verify, copied.refused_kinds);
    if (links.linked == 0) return placed;
    // Wrapped: what kept the folder from going stays its cause.
    return fail(e.wrap(say("根目录创建软链接失败（{}），但已对 {}/{} 个子目录创建软链接（见日志）",
                           {e.text(), std::to_string(links.linked), std::to_string(links.children)})));
}

// Copies the target back where the rename back was refused; the target goes
// only once the copy is whole and on disk.
void copy_back(const RelocationPaths& paths) {
    const PauseFlag unpausable = make_pause_flag();
    if (!copy_tree_plain(paths.target, paths.source, unpausable)) return;
    if (!platform().flush_file_system(paths.source)) return;
    (void)delete_tree_parallel(paths.target);
}

// Puts the renamed folder back. Whatever a program made at the old place in
// the meantime is set aside, never merged or deleted. Returns that place.
Result<std::optional<std::filesystem::path>> undo_rename(const RelocationPaths& paths) {
    if (platform().rename_entry(paths.target, paths.source)) return std::nullopt;
    std::optional<std::filesystem::path> aside;
    if (platform().read_link_metadata(paths.source)) {
        auto moved = set_aside(paths.source, unix_seconds(platform().system_now()));
        // The data stays whole at the target; the newcomer stays where it is.
        QV_TRY(moved);
        aside = *moved;
        if (platform().rename_entry(paths.target, paths.source)) return aside;
    }
    copy_back(paths);
    return aside;
}

Message undo_note(const RelocationPaths& paths, const Result<std::optional<std::filesystem::path>>& undone) {
    if (!undone) return say("数据仍在 {}，旧位置出现的内容无法移开: {}", {path_text(paths.target), undone.error().text()});
    if (*undone) return say("旧位置新出现的内容已移到 {}", {path_text(**undone)});
    return {};
}

}  // namespace

Status finish_rename_road(const RelocationPaths& paths, const std::optional<EntryIdentity>& target_id) {
    log_line(fmt::format("rename success {} -> {}", path_text(paths.source), path_text(paths.target)));
    auto linked = create_junction(paths.source, paths.target);
    if (linked) {
        // Ours, but not what health would accept: only the link goes.
        linked = confirm_link(paths.source, paths.target, target_id);
        if (!linked) (void)platform().remove_link(paths.source);
    }
    if (linked) {
        log_line(fmt::format("move_and_link done via rename {}", path_text(paths.source)));
        return {};
    }
    const Error& e = linked.error();
    log_line(fmt::format("create_junction failed after rename: {}", e.message()));
    const Message note = undo_note(paths, undo_rename(paths));
    if (!note.empty()) return fail(say("创建链接失败: {}。已尝试恢复文件。{}", {e.text(), note}));
    return fail(say("创建链接失败: {}。已尝试恢复文件。", {e.text()}));
}

Result<CopyReport> take_staged_road(const RelocationPaths& paths, const CopySettings& copy, MoveJournal& journal) {
    const StagingFolder& staging = paths.staging;
    if (auto room = check_target_room(paths.source, paths.target, copy.source_size); !room)
        return fail(room.error());
    QV_TRY(journal.enter(JournalStep::copying));
    QV_TRY(staging.resume_or_create());

    auto copied =
        copy_dir_all_reporting(paths.source, staging.path(), copy.events, copy.pause_flag, copy.worker_count, copy.cancel);
    if (!copied) {
        log_line(fmt::format("copy_dir_all failed: {}", copied.error().message()));
        staging.discard();
        if (cancelled(copy)) {
            log_line(fmt::format("move cancelled, staging removed {}", path_text(staging.path())));
            return fail(copy_cancelled());
        }
        return fail(copy_failed(copied.error(), "文件复制失败"));
    }

    // A program looking into the copy (a shell, an indexer) holds the rename up.
    QV_TRY(journal.name_copy(staging.path()));
    auto renamed = retry_while_in_use(staging.path(), copy.auto_kill,
                                      [&] { return platform().rename_entry(staging.path(), paths.target); });
    if (!renamed) {
        // Listed, so a move to another target root cannot leave it there unnamed.
        (void)journal.enter(JournalStep::staged);
        return fail(staging_kept(renamed.error(), staging));
    }
    // The record takes over from the marker: should the link fail, the next attempt resumes this copy.
    QV_TRY(journal.enter(JournalStep::copied));
    staging.release();
    log_line(fmt::format("rename partial ok {} -> {}", path_text(staging.path()), path_text(paths.target)));

    // The target is this move's own copy: what the old folder lost meanwhile goes from it too.
    if (auto linked = link_after_copy(paths, copy, journal, LastPass::mirror, *copied); !linked)
        return fail(linked.error());
    log_line(fmt::format("move_and_link done via staged copy {}", path_text(paths.source)));
    return *copied;
}

Result<CopyReport> take_incremental_road(const RelocationPaths& paths, const CopySettings& copy,
                                         MoveJournal& journal) {
    log_line(fmt::format("target exists, incremental sync source={} target={}", path_text(paths.source),
                         path_text(paths.target)));
    // A source that already leads to the target (a folder moved before) holds
    // nothing to copy, and copying each file onto itself would empty it.
    CopyReport report;
    if (!same_entry(paths.source, paths.target)) {
        if (auto room = check_target_room(paths.source, paths.target, copy.source_size); !room)
            return fail(room.error());
        QV_TRY(journal.enter(JournalStep::copied));
        // What was copied before a failure stays in the target, still this folder's own copy.
        auto copied =
            copy_dir_all_reporting(paths.source, paths.target, copy.events, copy.pause_flag, copy.worker_count, copy.cancel);
        if (!copied) {
            log_line(fmt::format("incremental copy failed: {}", copied.error().chain()));
            if (cancelled(copy)) return fail(copy_cancelled());
            return fail(copy_failed(copied.error(), "增量复制失败"));
        }
        report = *copied;
    }

    // Only this program's own earlier copy is resumed (checked before): what
    // the old folder lost since, a program's deleted lock or journal, goes from it too.
    if (auto linked = link_after_copy(paths, copy, journal, LastPass::mirror, report); !linked)
        return fail(linked.error());
    log_line(fmt::format("move_and_link done via incremental {}", path_text(paths.source)));
    return report;
}

}  // namespace qv
