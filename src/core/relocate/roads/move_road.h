#pragma once
// The road one folder took to its target; the benchmark reports it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/events.h"
#include "base/pause.h"
#include "core/relocate/roads/move_roads.h"

namespace qv {

enum class MoveRoad { rename, staged_copy, incremental };

constexpr std::string_view road_text(MoveRoad r) {
    switch (r) {
        case MoveRoad::rename: return "rename";
        case MoveRoad::staged_copy: return "staged_copy";
        case MoveRoad::incremental: return "incremental";
    }
    return "";
}

// What a relocation that succeeded did, for the user.
struct MoveOutcome {
    MoveRoad road = MoveRoad::rename;
    std::uint64_t skipped_specials = 0;  // sockets and devices the copy left out
    // The old copy that could not be deleted (its path and why); the next start tries again.
    Message backup_kept{};
};


}  // namespace qv
