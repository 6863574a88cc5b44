/*
 * Moves one folder back and reports it as events: started, an error if it failed, then finished
 * either way. A send that returns false ends the run at once, without the closing ui call.
 */
#include <fmt/format.h>

#include "core/relocate/move_back.h"

namespace qv {

void run_move_back(MoveBackOptions options) {
    if (!options.events.send(MoveStarted{options.size})) return;
    const CopySettings copy{options.events, options.pause_flag, options.worker_count, options.auto_kill,
                            options.cancel_flag};
    if (auto back = move_back(options.link, copy); !back) {
        if (!options.events.send(MoveError{fmt::format("{} 失败: {}", options.name, back.error().message())}))
            return;
    }
    if (!options.events.send(MoveFinished{})) return;
    if (options.ui) options.ui();
}

}  // namespace qv
