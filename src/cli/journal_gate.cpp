#include "cli/journal_gate.h"

#include "console/recovery_notes.h"
#include "core/relocate/journal/journal_lock.h"

namespace qv {

Result<std::vector<std::string>> pass_journal_gate() {
    {
        // Only asked, not kept: each move and the recovery take the lock themselves.
        auto lock = lock_journal();
        QV_TRY(lock);
    }
    return recover_before_work();
}

}  // namespace qv
