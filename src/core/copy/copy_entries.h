#pragma once
// Folders, links and pipes of a tree copy: shared by the sequential copy and
// the walker of the parallel copy. Every entry is reached by name in its
// open parent folder, never by full path, so a link swapped in for a folder
// is not followed and a tree of any depth can be copied.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "core/events.h"
#include "core/copy/copy.h"
#include "base/pause.h"
#include "core/copy/copy_rules.h"

namespace qv {

// A folder whose mode shuts its owner out: given once the whole copy succeeded,
// so a failed copy stays removable.
struct DeferredMode {
    std::filesystem::path folder;
    std::uint32_t mode = 0;
};

// A destination folder's times, given once nothing more is written into it.
struct FolderTime {
    std::filesystem::path folder;
    FileTime accessed;
    FileTime modified;
};

// An ACL a folder hands on to new entries, given once its entries are in.
struct DeferredAcl {
    std::filesystem::path folder;
    Attribute acl;
};

// The top folder of a copy: its destination and the source's facts it was given.
struct TopFolder {
    std::filesystem::path destination;
    Metadata source;
};

// What a copy walk carries from folder to folder besides the open folders.
struct WalkNotes {
    std::optional<TopFolder> top;
    std::vector<DeferredMode> deferred_modes;  // in the order entered
    std::vector<FolderTime> folder_times;      // in the order entered
    std::vector<DeferredAcl> deferred_acls;
    std::uint64_t skipped_specials = 0;        // sockets and devices left out
    std::shared_ptr<CopyTally> tally = std::make_shared<CopyTally>();  // shared with the copying threads
};

// A destination folder ready to receive entries, and both sides open.
struct EnteredFolder {
    OpenFolders here;
    bool fresh = false;  // created by this copy: nothing inside it yet
    std::optional<Owner> new_owner;  // what a new entry in it is owned by
};

// The task of the file `entry`, reached by `name` below `folders`.
CopyTask file_task(const EnteredFolder& here, OpenFolders folders, std::filesystem::path name, const DirEntry& entry);

// A failed entry of the walk: an entry that vanished since the listing is
// counted and passed over, any other failure ends the copy.
[[nodiscard]] Status unless_vanished(Status entry, CopyTally& tally, const std::filesystem::path& source);

// The open parents of the top folders: the destination's parent is created
// when missing; the source is opened by full path.
[[nodiscard]] Result<OpenFolders> top_parents(const std::filesystem::path& destination);

// Opens the source folder, creates the destination folder in
// `parents.destination` (a link in its place is replaced by a folder; a file
// there fails, naming both) with the mode, owner and extended attributes of
// the source as opened, and opens it. Group and other bits never exceed the
// source's; the owner keeps rwx, and a default ACL waits, until the copy is
// complete (`notes`).
[[nodiscard]] Result<EnteredFolder> enter_folder(const OpenFolders& parents, const std::filesystem::path& source,
                                                 const std::filesystem::path& destination, WalkNotes& notes);

// The entries of the entered source folder. Where the destination is fresh
// they are listed by type alone, and each file's facts are read on its open
// handle (one call fewer per file); otherwise with their metadata, which the
// unchanged-file rule compares.
[[nodiscard]] Result<std::vector<DirEntry>> list_source(const EnteredFolder& folder);

// The later names of files met twice, then the default ACLs, folder times
// and modes put off by `enter_folder`, once everything is in (refusals of
// the last three counted, never a failure). The top folder read back tells
// what the target took without keeping it.
[[nodiscard]] Status finish_folders(const WalkNotes& notes);

// Links, pipes, sockets and devices. A link is recreated as a link with the
// same target text, owner, attributes and times (never followed); a pipe as
// a pipe with the same mode, owner, attributes and times; sockets and devices are logged, counted and left out. What an earlier copy
// left in the way is replaced, except a non-empty folder: that fails, naming both.
[[nodiscard]] Status copy_non_file(const OpenFolders& here, const std::filesystem::path& source,
                                   const std::filesystem::path& destination, const Metadata& listed,
                                   bool destination_fresh, WalkNotes& notes);

// The sequential copy with what it left out.
[[nodiscard]] Result<CopyReport> copy_tree_reporting(const std::filesystem::path& source,
                                                     const std::filesystem::path& destination,
                                                     const EventSender& events, const PauseFlag& pause_flag,
                                                     const CancelFlag& cancel = {});
// The report of a finished walk; its log line when something was left out.
CopyReport finish_report(const std::filesystem::path& source, const WalkNotes& notes);

}  // namespace qv
