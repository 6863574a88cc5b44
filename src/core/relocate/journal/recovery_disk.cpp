#include "core/relocate/journal/recovery_disk.h"

#include "core/folder.h"
#include "core/relocate/roads/staging_folder.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

SourceState source_state(const JournalRecord& r) {
    auto own = platform().read_link_metadata(r.source);
    if (!own) return SourceState::absent;
    if (own->is_directory()) return SourceState::folder;
    if (!own->is_link()) return SourceState::other;
    auto text = platform().read_link(r.source);
    return text && *text == r.target ? SourceState::our_link : SourceState::other;
}

bool real_folder(const fs::path& p) {
    auto own = platform().read_link_metadata(p);
    return own && own->is_directory();
}

// The staging name counts only with our marker beside it, and only where the record put it.
bool our_staging(const JournalRecord& r) {
    if (r.staging.empty()) return false;
    const StagingFolder staging(r.staging.parent_path(), r.source);
    return staging.path() == r.staging && staging.holds_ours() && real_folder(r.staging);
}

}  // namespace

RecordDisk look_at_disk(const JournalRecord& r) {
    return RecordDisk{
        .source = source_state(r),
        .target = real_folder(r.target),
        .backup = !r.backup.empty() && platform().read_link_metadata(r.backup).has_value(),
        .staging = our_staging(r),
    };
}

}  // namespace qv
