#pragma once
// What stands at the paths of one journal record.

#include "core/relocate/journal/journal_record.h"

namespace qv {

enum class SourceState {
    absent,
    folder,    // a real folder, not a link
    our_link,  // a link whose text names the record's target
    other,     // a file, or a link elsewhere
};

struct RecordDisk {
    SourceState source = SourceState::absent;
    bool target = false;   // the target is a real folder
    bool backup = false;   // something stands at the backup path
    bool staging = false;  // the staging name holds a folder marked as ours
};

RecordDisk look_at_disk(const JournalRecord& record);

}  // namespace qv
