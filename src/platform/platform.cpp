/*
 * Publishes the process-wide Platform through one lock-free-style pointer swap and load.
 */
#include "platform/platform.h"

#include <atomic>

namespace qv {

namespace {
// Not owned: the installer keeps the object alive while callers use it.
std::atomic<Platform*> g_current{nullptr};
}

Platform& platform() {
    Platform* p = g_current.load(std::memory_order_acquire);
    return p ? *p : system_platform();
}

Platform* set_platform(Platform* p) {
    Platform* previous = g_current.exchange(p, std::memory_order_acq_rel);
    return previous;
}

}  // namespace qv
