#include "core/relocate/checks/target_claims.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/folder.h"
#include "core/folder_overlap.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/journal/kept_copies.h"
#include "core/relocate/journal/recorded_place.h"
#include "core/relocate/roads/move_roads.h"
#include "base/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

template <class... Args>
Error refusal(std::string_view key, const Args&... args) {
    return Error(say(key, {Message(path_text(args))...}));
}

// A journal that cannot be read answers nothing about whose a folder is: the
// checks then refuse rather than guess.
Result<std::vector<JournalRecord>> other_records(const fs::path& own_source) {
    auto stored = load_journal();
    if (!stored) return fail(with_cause(stored.error(), "无法读取迁移记录"));
    std::vector<JournalRecord> out;
    for (const auto& s : *stored)
        if (s.record && s.record->source != own_source) out.push_back(*s.record);
    return out;
}

// Where an unfinished move left this folder's complete copy, under another
// target root than this move's: at its target (copied) or in staging (staged).
std::optional<fs::path> copy_left_elsewhere(const JournalRecord& own, const RelocationPaths& paths) {
    if (own.step == JournalStep::copied && own.target != paths.target && is_recorded_folder(own.target_id, own.target))
        return own.target;
    if (own.step == JournalStep::staged && own.staging != paths.staging.path() &&
        StagingFolder(own.staging.parent_path(), own.source).holds_ours())
        return own.staging;
    return std::nullopt;
}

// `p` names this move's target, or reaches the same folder by another path.
bool is_target(const fs::path& p, const RelocationPaths& paths) {
    return p == paths.target || same_entry(p, paths.target);
}

// The copy of this folder a move back left at the target, listed to be deleted.
bool kept_after_move_back(const RelocationPaths& paths) {
    const auto kept = kept_copies();
    return std::ranges::any_of(kept,
                               [&](const KeptCopy& k) { return k.folder == paths.source && is_target(k.copy, paths); });
}

}  // namespace

Status refuse_target_of_another(const RelocationPaths& paths) {
    auto others = other_records(paths.source);
    QV_TRY(others);
    for (const auto& r : *others)
        if (is_target(r.target, paths))
            return fail(refusal("目标文件夹 {} 存放着另一个已迁移文件夹 {} 的数据，已拒绝写入。"
                                "请为此文件夹另选目标根目录，或先将那个文件夹迁回",
                                paths.target, r.source));
    return {};
}

Status refuse_own_copy_elsewhere(const RelocationPaths& paths) {
    const auto own = find_record(paths.source);
    if (!own || own->direction != JournalDirection::out) return {};
    // A finished move's data: a new record would be the only list it was on.
    if (own->step == JournalStep::done && own->target != paths.target) {
        if (const PlaceMatch place = match_place(own->target_id, own->target); place == PlaceMatch::other)
            return fail(Error(place_refusal_text(place, own->target, paths.source)));
        if (!folder_identity(own->target))
            return fail(refusal("此文件夹已迁移到 {}，但那里现在找不到它（所在磁盘可能未连接），已拒绝迁移到别处。"
                                "请连接该磁盘后使用“修复”，或将它迁回",
                                own->target));
        return fail(refusal("此文件夹已迁移到 {}，而旧位置 {} 现在是另一个文件夹，已拒绝迁移到别处。"
                            "请使用“修复”放回链接，或将它迁回",
                            own->target, paths.source));
    }
    if (auto left = copy_left_elsewhere(*own, paths))
        return fail(refusal("此文件夹上次未完成的迁移在 {} 留有一份副本。请迁移到同一目标根目录以继续，"
                            "或先删除该副本后再迁移到别处",
                            *left));
    return {};
}

Status claim_existing_target(const RelocationPaths& paths) {
    const auto own = find_record(paths.source);
    const bool own_target = own && own->target == paths.target;
    // The very folder the record's copy was made as (or its staging folder,
    // renamed there just before the move ended), not one put at its path since.
    const bool same_copy = own_target && is_recorded_folder(own->target_id, paths.target);
    if (same_copy && own->direction == JournalDirection::out &&
        (holds_own_copy(own->step) || own->step == JournalStep::copying)) {
        log_line(fmt::format("target is this folder's own earlier copy, resumed {}", path_text(paths.target)));
        return {};
    }
    // Who put a folder at the old place is not known: a program, its updater or the user.
    if (own_target && own->direction == JournalDirection::back)
        return fail(refusal(left_by_move_back_text, paths.target, paths.source));
    if (own_target && own->step == JournalStep::done)
        return fail(refusal(link_gone_text, paths.target, paths.source));
    if (kept_after_move_back(paths)) return fail(refusal(kept_after_move_back_text, paths.target, paths.source));
    return fail(refusal("目标文件夹 {} 已存在，但不是本程序为此文件夹创建的，已拒绝写入。"
                        "请将它移走或改名，或另选目标根目录后重试",
                        paths.target));
}

Status refuse_over_recorded_backup(const std::filesystem::path& source) {
    const auto own = find_record(source);
    if (!own || (own->step != JournalStep::backing_up && own->step != JournalStep::swapping)) return {};
    if (own->backup.empty() || !platform().read_link_metadata(own->backup)) return {};
    return fail(refusal("此文件夹上次中断的迁移把原来的数据留在备份 {} 中，而旧位置 {} 现在另有内容，已拒绝。"
                        "请关闭使用它的程序，把旧位置的内容移走（取走其中需要的部分），然后重新启动本程序完成恢复",
                        own->backup, source));
}

Status refuse_inside_relocated(const fs::path& place, const fs::path& own_source) {
    auto others = other_records(own_source);
    QV_TRY(others);
    for (const auto& r : *others)
        if (lies_within(place, r.target))
            return fail(refusal("{} 位于已迁移文件夹 {} 的数据 {} 之内，迁回那个文件夹时会被一并带走，已拒绝。"
                                "请另选目标根目录",
                                place, r.source, r.target));
    return {};
}

Status refuse_holding_relocated(const fs::path& folder, const fs::path& own_source) {
    auto others = other_records(own_source);
    QV_TRY(others);
    for (const auto& r : *others)
        if (lies_within(r.target, folder))
            return fail(refusal("{} 之内存放着已迁移文件夹 {} 的数据 {}，移动它会使那个文件夹的链接失效，已拒绝。"
                                "请先将那个文件夹迁回",
                                folder, r.source, r.target));
    return {};
}

Status note_own_copy(JournalRecord record) {
    record.direction = JournalDirection::out;
    record.step = JournalStep::copied;
    record.backup.clear();
    record.backup_id.reset();
    record.renamed = false;
    log_line(fmt::format("journal keeps the copy at {} for the next attempt", path_text(record.target)));
    return save_record(std::move(record));
}

}  // namespace qv
