#include "core/relocate/health/folder_health.h"

#include <fmt/format.h>

#include <optional>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/log/log.h"
#include "core/relocate/links/create_junction.h"
#include "core/relocate/journal/full_path.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/journal_lock.h"
#include "core/relocate/journal/recorded_place.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"
#include "core/relocate/links/set_aside.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// The link reads as the target, and the target it leads to is that folder.
bool leads_to(const fs::path& link, const fs::path& target) {
    if (!is_link_entry(link)) return false;
    auto text = platform().read_link(link);
    return text && *text == target && same_entry(link, target);
}

// Only a folder this program moved (its finished record) is ever repaired.
Result<JournalRecord> recorded_move(const fs::path& link) {
    auto record = find_record(link);
    if (!record || record->step != JournalStep::done || record->direction != JournalDirection::out)
        return fail(say("迁移记录中没有这个文件夹，已拒绝修复: {}", {path_text(link)}));
    return *record;
}

// The set-aside folder goes back when the link cannot be placed.
Status undo_aside(const fs::path& link, const std::optional<fs::path>& aside) {
    if (is_link_entry(link)) (void)platform().remove_link(link);
    if (!aside) return {};
    return platform().rename_entry(*aside, link);
}

Result<Message> relink(const JournalRecord& r, const std::optional<fs::path>& aside) {
    const fs::path& link = r.source;
    const fs::path& target = r.target;
    auto made = create_junction(link, target);
    if (made) made = confirm_link(link, target, r.target_id);
    if (made) {
        log_line(fmt::format("repair linked {} -> {}", path_text(link), path_text(target)));
        if (!aside) return say("已修复: {} 重新链接到 {}", {path_text(link), path_text(target)});
        return say("已修复: {} 重新链接到 {}；占据其位置的文件夹已移到 {}", {path_text(link), path_text(target), path_text(*aside)});
    }
    const Error& why = made.error();
    log_line(fmt::format("repair link failed {}: {}", path_text(link), why.message()));
    if (auto undone = undo_aside(link, aside); !undone)
        return fail(with_cause(undone.error(), say("修复失败，原位置的文件夹在 {}", {path_text(*aside)})));
    return fail(why);
}

// A program using the new folder holds the rename up (on Windows): retried
// as a move's renames are, then refused naming who holds it.
Result<fs::path> set_aside_unless_held(const fs::path& link, std::uint64_t stamp) {
    auto moved = set_aside_retrying(link, stamp);
    if (moved) return *moved;
    const ProcessList users = find_locking_processes(link);
    log_line(fmt::format("repair set aside failed {}: {} pids={}", path_text(link), moved.error().message(),
                         pid_list_text(pids_of(users))));
    return fail(moved.error().wrap(say("无法把新文件夹移到一旁: {}: {}。可能被占用，相关进程: {}",
                                       {path_text(link), moved.error().innermost().text(), process_list_text(users)})));
}

}  // namespace

std::string_view health_word(FolderHealth health) {
    switch (health) {
        case FolderHealth::healthy: return "healthy";
        case FolderHealth::target_missing: return "target_missing";
        case FolderHealth::link_missing: return "link_missing";
        case FolderHealth::link_replaced: return "link_replaced";
        case FolderHealth::link_elsewhere: return "link_elsewhere";
        case FolderHealth::partly_moved: return "partly_moved";
        case FolderHealth::other_drive: return "other_drive";
        case FolderHealth::interrupted: return "interrupted";
    }
    return "";
}

FolderHealth check_health(const fs::path& link, const fs::path& target, const std::optional<EntryIdentity>& target_id) {
    const PlaceMatch place = match_place(target_id, target);
    if (place == PlaceMatch::absent) return FolderHealth::target_missing;
    if (place == PlaceMatch::other) return FolderHealth::other_drive;
    auto own = platform().read_link_metadata(link);
    if (!own) return FolderHealth::link_missing;
    if (own->is_directory()) return FolderHealth::link_replaced;
    return leads_to(link, target) ? FolderHealth::healthy : FolderHealth::link_elsewhere;
}

JournalRecord with_known_target(JournalRecord r) {
    if (r.target_id || r.step != JournalStep::done || r.direction != JournalDirection::out) return r;
    if (!leads_to(r.source, r.target)) return r;
    const JournalRecord before = r;
    r.target_id = folder_identity(r.target);
    // Written only over the record as it was read: a move that rewrote it since wins.
    auto lock = try_lock_journal();
    if (lock && find_record(r.source) == before && save_record(r))
        log_line(fmt::format("journal learned the target's identity {}", path_text(r.target)));
    return r;
}

Status confirm_link(const fs::path& link, const fs::path& target, const std::optional<EntryIdentity>& target_id) {
    const FolderHealth health = check_health(link, target, target_id);
    if (health == FolderHealth::healthy) return {};
    log_line(fmt::format("link read back as {} {} -> {}", health_word(health), path_text(link), path_text(target)));
    if (health == FolderHealth::other_drive) return fail(other_drive_text(target, link));
    return fail(say("链接没有指向目标: {}", {path_text(target)}));
}

Message health_message(FolderHealth health, const fs::path& link, const fs::path& target, const fs::path& backup) {
    switch (health) {
        case FolderHealth::healthy: return {};
        case FolderHealth::target_missing:
            return say("目标文件夹不在: {}（所在磁盘 {} 可能未连接）", {path_text(target), path_text(drive_of(target))});
        case FolderHealth::link_missing: return say("旧位置的链接不见了，数据仍在目标文件夹: {}", {path_text(target)});
        case FolderHealth::link_replaced:
            return say("旧位置的链接被一个新文件夹取代: {}（修复会把它移到一旁并重新链接）", {path_text(link)});
        case FolderHealth::link_elsewhere: return say("旧位置被其他内容占用: {}", {path_text(link)});
        case FolderHealth::partly_moved:
            return say("部分迁移: {}（只有部分子文件夹已迁移；请关闭使用它的程序，再迁移一次）", {path_text(link)});
        case FolderHealth::other_drive: return other_drive_text(target, link);
        case FolderHealth::interrupted:
            if (!backup.empty())
                return say("迁移未完成: {}，原来的数据在备份 {} 中；请关闭使用它的程序后重新启动本程序",
                           {path_text(link), path_text(backup)});
            return say("迁移未完成，旧位置没有链接: {}（下次启动时会完成或撤回；数据在迁移记录所指的备份中）", {path_text(link)});
    }
    return {};
}

std::string health_text(FolderHealth health, const fs::path& link, const fs::path& target, const fs::path& backup) {
    return render(health_message(health, link, target, backup), current_language());
}

Result<Message> repair_link(const fs::path& link_path) {
    auto full = full_path(link_path);
    QV_TRY(full);
    const fs::path& link = *full;
    log_line(fmt::format("repair start {}", path_text(link)));
    // A move or recovery of another process must not see the link come and go.
    auto lock = lock_journal();
    QV_TRY(lock);
    auto record = recorded_move(link);
    QV_TRY(record);
    const fs::path& target = record->target;
    // Judged now, not from the listing the user saw: a move may have
    // finished, or the target's drive been swapped, since.
    const FolderHealth health = check_health(link, target, record->target_id);
    if (health == FolderHealth::healthy) return say("无需修复，链接完好: {}", {path_text(link)});
    if (!can_repair(health)) return fail(health_message(health, link, target));
    std::optional<fs::path> aside;
    if (health == FolderHealth::link_replaced) {
        const auto stamp = unix_seconds(platform().system_now());
        // Named in the record before it moves: a kill before the link stands leaves it told at the next start.
        const fs::path planned = aside_name(link.parent_path(), path_text(link.filename()), stamp);
        QV_TRY(note_aside(link, planned));
        auto moved = set_aside_unless_held(link, stamp);
        if (!moved) {
            (void)note_aside(link, {});
            return fail(moved.error());
        }
        aside = *moved;
    }
    auto repaired = relink(*record, aside);
    // Told in the message now; one that could not be put back stays named.
    if (repaired || !aside || !platform().read_link_metadata(*aside)) (void)note_aside(link, {});
    return repaired;
}

}  // namespace qv
