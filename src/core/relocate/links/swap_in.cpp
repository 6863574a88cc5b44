#include "core/relocate/links/swap_in.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>

#include "core/copy/copy.h"
#include "core/copy/delete_tree_parallel.h"
#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "core/relocate/links/place_junction.h"
#include "core/relocate/journal/kept_copies.h"
#include "base/with_cause.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"
#include "core/relocate/links/set_aside.h"

namespace qv {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int attempts_per_series = 3;
constexpr auto rename_pause = 200ms;
constexpr auto after_kill_pause = 300ms;

// What a series of backup renames does when the backup would land on another volume.
enum class CrossDevice : bool { give_up, retry };

// Moving the source out of the way: where to, and what the last refusal was.
// The journal hears of each backup path before a rename can put data there.
class BackupRename {
public:
    BackupRename(fs::path source, std::string folder_name, std::uint64_t stamp, MoveJournal* journal)
        : source_(std::move(source)), name_(std::move(folder_name)), stamp_(stamp), journal_(journal) {}

    void aim_into(const fs::path& base) {
        backup_ = backup_name(base, name_, stamp_);
        noted_ = false;
    }
    const fs::path& backup() const { return backup_; }
    const std::optional<Error>& last_error() const { return last_error_; }
    bool last_error_is(ErrorClass cls) const { return last_error_ && last_error_->error_class() == cls; }

    // Up to three renames, a pause after each refusal; series A alone gives
    // up at once when the backup would land on another volume. No rename
    // into a backup the journal could not name.
    bool try_renames(CrossDevice on_cross_device) {
        last_error_.reset();
        if (auto noted = note_backup(); !noted) {
            last_error_ = noted.error();
            return false;
        }
        for (int i = 0; i < attempts_per_series; ++i) {
            auto moved = platform().rename_away(source_, backup_);
            if (moved) return true;
            last_error_ = moved.error();
            if (on_cross_device == CrossDevice::give_up && last_error_is(ErrorClass::not_same_device)) return false;
            platform().sleep(rename_pause);
        }
        return false;
    }

private:
    fs::path source_;
    std::string name_;
    std::uint64_t stamp_;
    MoveJournal* journal_;
    fs::path backup_;
    bool noted_ = false;
    std::optional<Error> last_error_;

    Status note_backup() {
        if (noted_ || !journal_) return {};
        if (auto noted = journal_->aim_backup(backup_); !noted) return noted;
        noted_ = true;
        return {};
    }
};


// Series A to D; true once the source sits at the backup path.
bool back_up(BackupRename& rename, const fs::path& source, const fs::path& parent, AutoKill auto_kill) {
    if (rename.try_renames(CrossDevice::give_up)) return true;

    if (rename.last_error_is(ErrorClass::access_denied)) {
        rename.aim_into(parent);
        log_line(fmt::format("backup permission denied, retry in parent {} -> {}", path_text(source),
                             path_text(rename.backup())));
        if (rename.try_renames(CrossDevice::retry)) return true;
    }

    if (auto_kill == AutoKill::yes) {
        const ProcessList found = find_locking_processes(source);
        if (!found.empty()) {
            log_line(fmt::format("auto_kill before backup rename pids={}", pid_list_text(pids_of(found))));
            terminate_all(found);
            platform().sleep(after_kill_pause);
            if (rename.try_renames(CrossDevice::retry)) return true;
        }
    }

    if (rename.last_error_is(ErrorClass::not_same_device)) {
        rename.aim_into(parent);
        log_line(fmt::format("backup crosses devices, retry in parent {} -> {}", path_text(source),
                             path_text(rename.backup())));
        if (rename.try_renames(CrossDevice::retry)) return true;
    }
    return false;
}

Status give_up(const BackupRename& rename, const fs::path& source) {
    const ProcessList users = find_locking_processes(source);
    log_line(fmt::format("backup rename failed source={} backup={} pids={}", path_text(source),
                         path_text(rename.backup()), pid_list_text(pids_of(users))));
    const Message last = rename.last_error() ? rename.last_error()->text() : Message("unknown");
    Error failed(say("备份源目录失败: {}。可能被占用，相关进程 PID: {}", {last, named_pid_list_text(users)}));
    // The refusing rename stays the cause: what to do next is decided on it.
    return fail(rename.last_error() ? rename.last_error()->wrap(failed.text()) : failed);
}

// Puts the backup back after a failure. A link there (a half-made one of
// ours) goes as a link; whatever else a program made at the old place
// meanwhile is set aside, never deleted.
Status restore_backup(const fs::path& source, const fs::path& backup, std::uint64_t stamp, const Error& why,
                      MoveJournal* journal) {
    Message note;
    if (is_link_entry(source)) {
        (void)platform().remove_link(source);
    } else if (platform().read_link_metadata(source)) {
        if (journal) (void)journal->name_aside(aside_name(source.parent_path(), path_text(source.filename()), stamp));
        // A program that made its folder again may hold it a moment.
        auto aside = set_aside_retrying(source, stamp);
        if (!aside) return fail(with_cause(aside.error(), say("恢复源目录失败，数据在 {}", {path_text(backup)})));
        note = say("（旧位置新出现的内容已移到 {}）", {path_text(*aside)});
    }
    if (auto restored = platform().rename_entry(backup, source); !restored)
        return fail(with_cause(restored.error(), say("恢复源目录失败，数据在 {}", {path_text(backup)})));
    // Told in the message from here on.
    if (journal && !note.empty()) (void)journal->name_aside({});
    if (note.empty()) return fail(why);
    return fail(why.wrap(say("{}{}", {why.text(), note})));
}

void tell(const SwapWatch& watch, MoveStep step) {
    if (watch.entering) watch.entering(step);
}

// Listed before it is handed over: should the deletion never end, the next
// start finds it. Not listed: deleted here and now, as without a deleter.
bool handed_over(const fs::path& source, const fs::path& backup, const SwapWatch& watch) {
    if (!watch.free_later) return false;
    const KeptCopy old{source, backup, {}};
    if (!remember_kept_copy(old)) return false;
    watch.free_later(old);
    return true;
}

Status swap_and_drop_backup(const fs::path& source, const fs::path& backup, std::uint64_t stamp,
                            const SwapSteps& steps, MoveJournal* journal) {
    tell(steps.watch, MoveStep::last_pass);
    if (auto prepared = steps.prepare(backup); !prepared)
        return restore_backup(source, backup, stamp, prepared.error(), journal);
    if (journal) {
        if (auto noted = journal->enter(JournalStep::swapping); !noted)
            return restore_backup(source, backup, stamp, noted.error(), journal);
    }
    tell(steps.watch, MoveStep::linking);
    if (auto put = steps.put_in(); !put) return restore_backup(source, backup, stamp, put.error(), journal);
    // The link stands: from here a pause leaves nothing without a home.
    if (handed_over(source, backup, steps.watch)) return {};
    tell(steps.watch, MoveStep::freeing);
    RemovedCount removed_count;
    if (steps.watch.freeing) {
        removed_count = [&steps](std::uint64_t removed) {
            steps.watch.freeing(removed, steps.entries ? *steps.entries : 0);
        };
        removed_count(0);  // the total is known before the first entry goes
    }
    if (auto removed = delete_tree_parallel(backup, steps.watch.pause_flag, removed_count); !removed) {
        log_line(fmt::format("remove backup failed {}: {}", path_text(backup), removed.error().message()));
        // The swap stands; the old data only waits to be deleted, and stays
        // listed until it is.
        (void)remember_kept_copy({source, backup, removed.error().text()});
        if (journal) journal->keep_backup(removed.error().text());
    } else {
        log_line(fmt::format("remove backup ok {}", path_text(backup)));
    }
    return {};
}

}  // namespace

Status catch_up(const fs::path& backup, const fs::path& target, LastPass pass, CopyReport* report,
                const RefusedKinds& told) {
    if (auto copied = copy_tree_catching_up(backup, target, pass == LastPass::mirror, report, told); !copied) {
        log_line(fmt::format("final sync failed {}: {}", path_text(backup), copied.error().innermost().message()));
        return fail(with_cause(copied.error(), "同步迁移期间的改动失败"));
    }
    if (auto flushed = platform().flush_file_system(target); !flushed) {
        log_line(fmt::format("flush failed {}: {}", path_text(target), flushed.error().message()));
        return fail(with_cause(flushed.error(), "写入目标磁盘失败"));
    }
    return {};
}

Status swap_in(const fs::path& source, AutoKill auto_kill, const SwapSteps& steps, MoveJournal* journal) {
    const auto name = last_component(source);
    if (!name) return fail(say("无效的源路径"));
    const fs::path parent = source.parent_path();

    const std::uint64_t stamp = unix_seconds(platform().system_now());
    // Without our own backups folder the backup goes beside the source, as the fallbacks do.
    fs::path root = backup_root();
    if (root.empty()) root = parent;

    BackupRename rename(source, path_text(*name), stamp, journal);
    rename.aim_into(root);
    log_line(fmt::format("place_junction backup {} -> {}", path_text(source), path_text(rename.backup())));
    if (steps.instead_for_link && is_link_entry(source)) return steps.instead_for_link();

    if (!back_up(rename, source, parent, auto_kill)) return give_up(rename, source);
    return swap_and_drop_backup(source, rename.backup(), stamp, steps, journal);
}

}  // namespace qv
