#pragma once
// Before a command changes anything: another Quorvane process at work on
// the journal refuses it (after the lock's own short wait), and then the
// interrupted moves of earlier runs are finished or rolled back.

#include <string>
#include <vector>

#include "base/error.h"

namespace qv {

// The recovery notes; an error (in the current language) when the journal is busy.
[[nodiscard]] Result<std::vector<std::string>> pass_journal_gate();

}  // namespace qv
