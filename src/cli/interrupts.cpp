/*
 * Ties the stop signals to one cancel flag that the running command polls.
 */
#include "cli/interrupts.h"

#include "platform/console.h"

namespace qv {

CancelFlag stop_on_signals() {
    CancelFlag flag = make_cancel_flag();
    cancel_on_interrupt(flag.shared());
    return flag;
}

bool signalled(const CancelFlag& flag) { return flag.is_set(); }

}  // namespace qv
