#pragma once
// Browse: what the desktop's folder chooser answered, and what the window
// makes of it.

#include <cstdint>
#include <filesystem>
#include <string>

#include "main/state/app_state.h"

namespace qv {

enum class PickOutcome : std::uint8_t {
    chosen,
    cancelled,   // the user closed the chooser: nothing to say
    no_chooser,  // nothing to ask with: the path has to be typed
    failed,      // the chooser itself broke
};

struct FolderPick {
    PickOutcome outcome = PickOutcome::cancelled;
    std::filesystem::path folder;  // when chosen
    std::string cause;             // when failed
};

// The desktop's folder chooser, on the calling (window) thread.
FolderPick pick_target_root();

// A chosen folder becomes the target; without a working chooser the status
// line says why and the edit field takes the keyboard so the path can be typed.
void apply_folder_pick(AppState& state, FolderPick pick);

}  // namespace qv
