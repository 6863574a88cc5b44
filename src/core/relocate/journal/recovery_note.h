#pragma once
// What recovery did with one record, as a value: the events carry it to a
// front end, which says it in its language.

#include <filesystem>
#include <string>

#include "base/message.h"

namespace qv {

enum class RecoveryOutcome {
    finished,     // the move (or move back) was completed
    rolled_back,  // the folder is back as it was before the move began
    mismatch,     // the disk does not match the record: left alone
    unreadable,   // the record cannot be read: left alone
    failed,       // an action was tried and failed: the record stays for the next start
    busy,         // another process holds the journal: nothing was looked at
    kept_copy,    // an old copy still cannot be deleted: `folder` is the copy, `detail` why
    set_aside,    // Repair set a folder aside and was stopped before it said so: `folder` is that folder
};

struct RecoveryNote {
    RecoveryOutcome outcome = RecoveryOutcome::mismatch;
    bool move_back = false;
    std::filesystem::path folder;  // the old place (or the record's file when unreadable)
    Message detail{};              // why, for failures; what the user must know (which drive to connect)
    std::filesystem::path backup{};  // mismatch: the backup still there, which holds the original data
};

}  // namespace qv
