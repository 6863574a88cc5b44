#pragma once
// How a command that changes anything hears SIGINT, SIGTERM and SIGHUP: as
// a flag the engine polls, so the step under way is finished or undone.

#include "base/pause.h"

namespace qv {

// From now on each of those signals only sets the returned flag.
CancelFlag stop_on_signals();
bool signalled(const CancelFlag& flag);

}  // namespace qv
