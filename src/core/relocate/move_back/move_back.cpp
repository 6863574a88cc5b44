#include "core/relocate/move_back/move_back.h"

#include <fmt/format.h>

#include "core/copy/copy.h"
#include "core/copy/delete_tree_parallel.h"
#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/locks/in_use_retry.h"
#include "core/log/log.h"
#include "core/relocate/health/folder_health.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/journal/recovery.h"
#include "core/relocate/roads/staging_folder.h"
#include "core/relocate/links/swap_in.h"
#include "core/relocate/checks/target_claims.h"
#include "core/relocate/checks/target_room.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

struct Homecoming {
    fs::path link;
    fs::path target;
    StagingFolder staging;
};

bool listed_in_journal(const fs::path& link, const fs::path& target) {
    const auto record = find_record(link);
    return record && record->step == JournalStep::done && record->target == target;
}

// The data comes back beside the link, complete and on the disk.
Result<MoveRoad> bring_beside(const Homecoming& h, const CopySettings& copy, MoveJournal& journal) {
    QV_TRY(journal.enter(JournalStep::copying));
    QV_TRY(h.staging.mark());
    if (platform().rename_entry(h.target, h.staging.path())) {
        log_line(fmt::format("move_back renamed {} -> {}", path_text(h.target), path_text(h.staging.path())));
        return MoveRoad::rename;
    }
    // The copy fills the old place's disk: refused before anything is written there.
    if (auto room = check_target_room(h.target, h.staging.path(), copy.source_size); !room) {
        h.staging.release();
        return fail(room.error());
    }
    journal.set_renamed(false);
    QV_TRY(journal.enter(JournalStep::copying));
    QV_TRY(h.staging.create());
    auto copied = copy_dir_all(h.target, h.staging.path(), copy.events, copy.pause_flag, copy.worker_count,
                               copy.cancel);
    if (!copied) {
        log_line(fmt::format("move_back copy failed: {}", copied.error().message()));
        h.staging.discard();
        return fail(copy_failed(copied.error(), "文件复制失败"));
    }
    return MoveRoad::staged_copy;
}

// After a failed swap the link stands again: the data returns to the target
// (or the copy goes). False when the data could not be put back.
bool undo_beside(const Homecoming& h, MoveRoad road) {
    if (road == MoveRoad::staged_copy) {
        h.staging.discard();
        return true;
    }
    if (auto back = platform().rename_entry(h.staging.path(), h.target); !back) {
        log_line(fmt::format("move_back undo failed {}: {}", path_text(h.staging.path()), back.error().message()));
        return false;
    }
    h.staging.release();
    return true;
}

Status swap_for_link(const Homecoming& h, MoveRoad road, const CopySettings& copy, MoveJournal& journal) {
    const SwapSteps steps{
        // A copy may have missed writes that went through the link meanwhile.
        .prepare = [&](const fs::path&) -> Status {
            // What a program still writing into the target writes after the
            // last pass would go with it: the move out refuses the same case.
            // The link is in its backup now, so nobody new reaches the target through it.
            // Renamed, the data is in staging now.
            const fs::path& data = road == MoveRoad::rename ? h.staging.path() : h.target;
            // What comes home is the folder the move made, read before and
            // after the last pass: a drive swapped at the target's place
            // meanwhile would come home in the user's place.
            const auto& target_id = journal.record().target_id;
            if (auto same = refuse_unless_recorded(target_id, data, h.target, h.link); !same) return same;
            if (auto unused = wait_until_unused(data, copy.auto_kill); !unused) return unused;
            auto caught_up = road == MoveRoad::rename ? platform().flush_file_system(h.staging.path())
                                                      : catch_up(h.target, h.staging.path(), LastPass::mirror);
            if (!caught_up) return caught_up;
            return refuse_unless_recorded(target_id, data, h.target, h.link);
        },
        .put_in = [&]() -> Status {
            if (auto put = platform().rename_entry(h.staging.path(), h.link); !put)
                return fail(with_cause(put.error(), "迁回文件夹失败"));
            log_line(fmt::format("move_back in place {} -> {}", path_text(h.staging.path()), path_text(h.link)));
            return {};
        },
        .instead_for_link = {},
    };
    return swap_in(h.link, copy.auto_kill, steps, &journal);
}

// The folder stands at the old place and is on the disk: the target copy
// goes. Returns the copy that stayed and why (empty when it went).
Message drop_target_copy(const Homecoming& h, MoveRoad road, MoveJournal& journal) {
    h.staging.release();
    if (auto flushed = platform().flush_file_system(h.link); !flushed) {
        log_line(fmt::format("flush failed {}: {}", path_text(h.link), flushed.error().message()));
        return {};  // the record stays: the next start flushes and deletes
    }
    if (!journal.enter(JournalStep::dropping)) return {};
    Message kept;
    const auto& target_id = journal.record().target_id;
    auto ours = road == MoveRoad::staged_copy ? refuse_unless_recorded(target_id, h.target, h.target, h.link) : Status{};
    if (!ours) {
        // Its drive was swapped after the last pass: that folder is not ours
        // to delete; the real copy is listed until its drive is back.
        kept = ours.error().text();
        if (!remember_kept_copy({h.link, h.target, kept, target_id})) return kept;
    } else if (road == MoveRoad::staged_copy) {
        if (auto removed = delete_tree_parallel(h.target); !removed) {
            log_line(fmt::format("remove target copy failed {}: {}", path_text(h.target), removed.error().message()));
            // The entry that would not go, inside the copy, when the error names it.
            kept = removed.error().text();
            if (!chinese_text(kept).starts_with(path_text(h.target))) kept = say("{}: {}", {path_text(h.target), kept});
            // Listed apart from the record, which a later move rewrites: each
            // start tries again and says why, until the copy is gone.
            if (!remember_kept_copy({h.link, h.target, removed.error().text()})) return kept;
        }
    }
    remove_record(h.link);
    return kept;
}

// A file system mounted inside the target would be walked, copied home and
// emptied with the target copy: refused before anything is written, as the move out refuses it.
Status refuse_mounts_inside(const fs::path& target) {
    auto mounts = platform().mounts_within(target);
    if (!mounts) return fail(with_cause(mounts.error(), "无法检查迁移后目录中的挂载点"));
    if (!mounts->empty())
        return fail(say("迁移后的目录中含有挂载点（另一个文件系统），已拒绝迁回: {}", {path_text(mounts->front())}));
    return {};
}

}  // namespace

Result<fs::path> our_link_target(const fs::path& link_path) {
    const fs::path link = without_trailing_separator(link_path);
    const auto refused = fail(say("旧位置不是本程序留下的链接，已拒绝迁回: {}", {path_text(link)}));
    if (!is_link_entry(link)) return refused;
    auto text = platform().read_link(link);
    if (!text || !text->is_absolute()) return refused;
    auto meta = platform().read_link_metadata(*text);
    if (!meta || !meta->is_directory()) return refused;
    if (listed_in_journal(link, *text)) return *text;
    const fs::path kind = text->parent_path().filename();
    if (text->filename() == link.filename() && (kind == "Local" || kind == "Roaming")) return *text;
    return refused;
}

Result<MoveOutcome> move_back(const fs::path& link_path, const CopySettings& copy) {
    auto full = full_path(link_path);
    QV_TRY(full);
    const fs::path& link = *full;
    log_line(fmt::format("move_back start link={}", path_text(link)));
    auto lock = lock_journal();
    QV_TRY(lock);
    auto target = our_link_target(link);
    QV_TRY(target);
    // The folder at the target's path must be the one this folder was moved
    // to: another drive there would come home in its place, and the real copy be forgotten.
    const auto record = find_record(link);
    const auto target_id = record ? with_known_target(*record).target_id : std::nullopt;
    if (auto same = refuse_unless_recorded(target_id, *target, *target, link); record && !same)
        return fail(same.error().marked(FailureKind::refused));
    QV_TRY(refuse_over_recorded_backup(link));
    // Another folder's data inside would come home with this one, its link left dangling.
    QV_TRY(refuse_holding_relocated(*target, link));
    QV_TRY(refuse_mounts_inside(*target));
    const auto name = last_component(link);
    if (!name) return fail(say("无效的源路径"));
    // Refused (or its users ended) before anything is copied; checked once
    // more at the swap, for a program that came in the meantime.
    QV_TRY(wait_until_unused(*target, copy.auto_kill));
    const Homecoming h{link, *target, StagingFolder(link.parent_path(), link)};
    QV_TRY(h.staging.clear_leftover());
    // The record written below would forget an old copy the move out had to keep.
    (void)drop_kept_backup(link);

    MoveJournal journal(JournalRecord{.direction = JournalDirection::back, .step = JournalStep::copying,
                                      .source = link, .target = *target, .staging = h.staging.path(),
                                      .backup = {}, .stamp = 0, .renamed = true, .target_id = target_id});
    auto road = bring_beside(h, copy, journal);
    if (!road) {
        journal.close_after_move();
        return fail(road.error());
    }
    if (auto swapped = swap_for_link(h, *road, copy, journal); !swapped) {
        // Data that could not go back to the target stays in staging, and its record with it.
        if (undo_beside(h, *road)) journal.close_after_move();
        return fail(swapped.error());
    }
    Message kept = drop_target_copy(h, *road, journal);
    log_line(fmt::format("move_back done via {} {}", road_text(*road), path_text(link)));
    return MoveOutcome{.road = *road, .skipped_specials = 0, .backup_kept = std::move(kept)};
}

}  // namespace qv
