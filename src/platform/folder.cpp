// What any folder can do from its own listing and lookups; a platform with a
// cheaper way overrides it.

#include "platform/platform.h"

namespace qv {

Status Folder::each_sized(const SizedVisit& each) {
    auto listing = list_types();
    QV_TRY(listing);
    for (const auto& entry : *listing) {
        if (!entry.type) continue;
        if (*entry.type != EntryType::file) {
            each({entry.name.native(), *entry.type, nullptr});
            continue;
        }
        const auto meta = read_metadata(entry.name);
        each({entry.name.native(), EntryType::file, meta ? &*meta : nullptr});
    }
    return {};
}

}  // namespace qv
