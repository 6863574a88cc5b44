/*
 * Runs the move recovery and returns its notes as texts, in the same order.
 */
#include "console/recovery_notes.h"

#include "core/relocate/journal/recovery.h"

namespace qv {

std::vector<std::string> recover_before_work() {
    std::vector<std::string> texts;
    for (const auto& note : recover_moves()) texts.push_back(recovery_text(note));
    return texts;
}

}  // namespace qv
