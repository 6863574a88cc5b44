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

// Without the file system's own id: what the entry's metadata tells.
Result<EntryId> Platform::entry_id(const fs::path& p) {
    auto meta = read_link_metadata(p);
    QV_TRY(meta);
    return EntryId{.device = meta->device, .inode = meta->inode, .inode_high = 0, .born = meta->born, .volume = 0};
}

Platform* set_platform(Platform* p) {
    Platform* previous = g_current.exchange(p, std::memory_order_acq_rel);
    return previous;
}

}  // namespace qv
