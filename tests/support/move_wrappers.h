#pragma once
// Shorthands the tests use to move one folder: the engine's one entry,
// relocate_folder_reporting, with the settings spelled out.

#include <cstddef>
#include <filesystem>

#include "base/error.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/roads/move_road.h"
#include "core/relocate/roads/relocate_folder.h"

namespace qv {

// Which road succeeded.
[[nodiscard]] Result<MoveRoad> relocate_folder(const std::filesystem::path& source,
                                               const std::filesystem::path& kind_root, const EventSender& events,
                                               const PauseFlag& pause_flag, std::size_t worker_count, AutoKill auto_kill,
                                               const CancelFlag& cancel = {});

// Only whether it succeeded.
[[nodiscard]] Status move_and_link(const std::filesystem::path& source, const std::filesystem::path& kind_root,
                                   const EventSender& events, const PauseFlag& pause_flag,
                                   std::size_t worker_count, AutoKill auto_kill, const CancelFlag& cancel = {});

}  // namespace qv
