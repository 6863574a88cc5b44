/*
 * Carries out one move back on the calling thread and reports it as events: a start, an error if
 * it failed, then a finish and a redraw.
 */
#include "core/relocate/move_back/run_move_back.h"

#include <fmt/format.h>

#include "core/i18n/i18n.h"
#include "core/relocate/failure_text.h"
#include "core/relocate/move_back/move_back.h"
#include "core/locks/locks.h"

namespace qv {

void run_move_back(MoveBackOptions options) {
    // A send that returns false ends the function at once, here before the link or its target is
    // touched.
    if (!options.events.send(MoveStarted{options.size})) return;
    const EndedProcessWatch ended([events = options.events](const LockingProcess& p) mutable {
        (void)events.send(ProgramEnded{p});
    });
    const CopySettings copy{options.events, options.pause_flag, options.worker_count, options.auto_kill,
                            options.cancel_flag};
    auto back = move_back(options.link, copy);
    if (!back) {
        Message failed = failure_text(options.name, back.error());
        // A failure falls through to MoveFinished, with the note left empty.
        if (!options.events.send(MoveError{chinese_text(failed), std::nullopt, false, std::nullopt, std::move(failed)})) return;
    }
    // Home, but the copy at the target stayed: said now, not only at the next start.
    Message note;
    if (back && !back->backup_kept.empty()) note = say(target_kept_text, {options.name, back->backup_kept});
    if (!options.events.send(MoveFinished{std::move(note)})) return;
    if (options.ui) options.ui();
}

}  // namespace qv
