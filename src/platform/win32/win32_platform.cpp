/*
 * Hands out one shared Win32Platform, built on the first call.
 */
#include "platform/win32/win32_platform.h"

namespace qv {

Platform& system_platform() {
    static win32::Win32Platform instance;
    return instance;
}

}  // namespace qv
