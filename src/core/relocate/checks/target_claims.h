#pragma once
// Who a folder under the target root belongs to, judged by the journal and
// the staging marker, never by its name: the checks a move or a move back
// makes before it writes there.

#include <filesystem>
#include <string_view>

#include "base/error.h"
#include "core/relocate/journal/journal_record.h"

namespace qv {

struct RelocationPaths;

// Another folder's record names the target (whether or not it is there now):
// two links would lead to one folder. Refused, naming that folder.
[[nodiscard]] Status refuse_target_of_another(const RelocationPaths& paths);
// This folder's own copy from an unfinished move, or its finished move's
// data, lies under another target root: a move elsewhere would leave it
// unrecorded. Refused, naming it and what to do.
[[nodiscard]] Status refuse_own_copy_elsewhere(const RelocationPaths& paths);
// The target exists: it may be resumed only when this folder's own unfinished
// record (or its staging marker) says this program made it for this folder.
// Anything else (this folder's live data, a folder of unknown origin) is
// refused with a text that names it and what to do.
[[nodiscard]] Status claim_existing_target(const RelocationPaths& paths);

// Its refusals where the target is this folder's own data (target, old place).
// A moved folder whose link was replaced by a folder, by whoever:
inline constexpr std::string_view link_gone_text =
    "目标文件夹 {} 存放着此文件夹迁移后的数据，但旧位置 {} 已不是本程序留下的链接，而是一个文件夹，已拒绝覆盖。"
    "请决定保留哪一份：要保留旧位置的文件夹，请先把目标文件夹移走再迁移；要保留目标中的数据，"
    "请用“修复”把旧位置的文件夹移到一旁并重新放回链接";
// A move back that did not finish, its folder at the old place again:
inline constexpr std::string_view left_by_move_back_text =
    "目标文件夹 {} 是此文件夹未完成的迁回留下的，迁回的文件夹已在旧位置 {}，已拒绝覆盖。"
    "请确认旧位置有需要的内容后删除目标文件夹，再迁移";
// The copy a finished move back could not delete, listed for the next start:
inline constexpr std::string_view kept_after_move_back_text =
    "目标文件夹 {} 是此文件夹迁回后未能删除的旧副本（迁回的文件夹在 {}），已拒绝覆盖。"
    "本程序每次启动时会再试着删除它：请关闭使用它的程序并重新启动本程序，或自行删除它，然后再迁移";
// This folder's interrupted move left its original data in a backup that is
// still there: a new record would forget it. Refused, naming the backup.
[[nodiscard]] Status refuse_over_recorded_backup(const std::filesystem::path& source);

// `place` lies inside a folder another record moved out (its target): what is
// put there would leave with that folder when it is moved back.
[[nodiscard]] Status refuse_inside_relocated(const std::filesystem::path& place,
                                             const std::filesystem::path& own_source);
// `folder` holds another record's target: moving it would strand that folder's link.
[[nodiscard]] Status refuse_holding_relocated(const std::filesystem::path& folder,
                                              const std::filesystem::path& own_source);

// The record left the target as this program's own copy: the next move resumes it.
[[nodiscard]] Status note_own_copy(JournalRecord record);

}  // namespace qv
