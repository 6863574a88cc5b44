#include "core/locks/locks.h"
#include "platform/platform.h"

namespace qv {

Status terminate_process(std::uint32_t pid) { return platform().terminate_process(pid); }

}  // namespace qv
