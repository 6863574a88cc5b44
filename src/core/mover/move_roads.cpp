#include "core/mover/move_roads.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/log/log.h"
#include "core/mover/copy.h"
#include "core/mover/create_junction.h"
#include "core/mover/delete_tree_parallel.h"
#include "core/mover/junction.h"
#include "platform/platform.h"

namespace qv {

namespace {

// After a copy the old folder still holds the only complete original, so
// place_junction backs it up first; when even that fails, link what can be.
Status link_after_copy(const RelocationPaths& paths, bool auto_kill) {
    auto placed = place_junction(paths.source, paths.target, auto_kill);
    if (placed) return {};
    const Error& e = placed.error();
    log_line(fmt::format("root junction failed: {}", e.message()));
    const ChildLinks links = link_children(paths.source, paths.target, auto_kill);
    if (links.linked == 0) return placed;
    return fail(fmt::format("根目录创建软链接失败（{}），但已对 {}/{} 个子目录创建软链接（见日志）", e.message(),
                            links.linked, links.children));
}

// Puts the renamed folder back; when the rename back is refused, a copy
// that no pause can stop, and the target goes only once the copy is whole.
void undo_rename(const RelocationPaths& paths) {
    if (platform().rename_entry(paths.target, paths.source)) return;
    const PauseFlag unpausable = make_pause_flag();
    if (copy_tree_plain(paths.target, paths.source, unpausable)) (void)delete_tree_parallel(paths.target);
}

}  // namespace

Status finish_rename_road(const RelocationPaths& paths) {
    log_line(fmt::format("rename success {} -> {}", path_text(paths.source), path_text(paths.target)));
    auto linked = create_junction(paths.source, paths.target);
    if (linked) {
        log_line(fmt::format("move_and_link done via rename {}", path_text(paths.source)));
        return {};
    }
    const Error& e = linked.error();
    log_line(fmt::format("create_junction failed after rename: {}", e.message()));
    undo_rename(paths);
    return fail(fmt::format("创建链接失败: {}。已尝试恢复文件。", e.message()));
}

Status take_staged_road(const RelocationPaths& paths, const CopySettings& copy) {
    if (auto made = platform().make_folder_tree(paths.staging); !made)
        return fail(made.error().wrap("无法创建临时目标目录"));

    auto copied = copy_dir_all(paths.source, paths.staging, copy.events, copy.pause_flag, copy.worker_count);
    if (!copied) {
        log_line(fmt::format("copy_dir_all failed: {}", copied.error().message()));
        (void)delete_tree_parallel(paths.staging);
        return fail(copied.error().wrap("文件复制失败"));
    }

    // The staging folder keeps its full copy if this fails; the source is untouched.
    if (auto renamed = platform().rename_entry(paths.staging, paths.target); !renamed)
        return fail(renamed.error().wrap("整理目标目录失败"));
    log_line(fmt::format("rename partial ok {} -> {}", path_text(paths.staging), path_text(paths.target)));

    if (auto linked = link_after_copy(paths, copy.auto_kill); !linked) return linked;
    log_line(fmt::format("move_and_link done via staged copy {}", path_text(paths.source)));
    return {};
}

Status take_incremental_road(const RelocationPaths& paths, const CopySettings& copy) {
    log_line(fmt::format("target exists, incremental sync source={} target={}", path_text(paths.source),
                         path_text(paths.target)));
    // A source that already leads to the target (a folder moved before) holds
    // nothing to copy, and copying each file onto itself would empty it.
    if (!same_entry(paths.source, paths.target)) {
        // What was copied before a failure stays in the target.
        auto copied = copy_dir_all(paths.source, paths.target, copy.events, copy.pause_flag, copy.worker_count);
        if (!copied) return fail(copied.error().wrap("增量复制失败"));
    }

    if (auto linked = link_after_copy(paths, copy.auto_kill); !linked) return linked;
    log_line(fmt::format("move_and_link done via incremental {}", path_text(paths.source)));
    return {};
}

}  // namespace qv
