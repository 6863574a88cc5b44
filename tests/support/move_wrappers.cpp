/*
 * Each wrapper narrows the result of the one below: relocate_folder packs its loose arguments into
 * a CopySettings and keeps just the road from the report, and move_and_link calls it and drops the
 * road too, while an error is handed up through both.
 */
#include "support/move_wrappers.h"

namespace qv {

Result<MoveRoad> relocate_folder(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                                 const EventSender& events, const PauseFlag& pause_flag, std::size_t worker_count,
                                 AutoKill auto_kill, const CancelFlag& cancel) {
    // Filled by position, so this order must match that of CopySettings.
    const CopySettings copy{events, pause_flag, worker_count, auto_kill, cancel};
    auto done = relocate_folder_reporting(source, kind_root, copy);
    if (!done) return fail(done.error());
    return done->road;
}

Status move_and_link(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                     const EventSender& events, const PauseFlag& pause_flag, std::size_t worker_count,
                     AutoKill auto_kill, const CancelFlag& cancel) {
    auto road = relocate_folder(source, kind_root, events, pause_flag, worker_count, auto_kill, cancel);
    if (!road) return fail(road.error());
    return {};
}

}  // namespace qv
