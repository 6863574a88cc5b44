#pragma once
// The per-file rules shared by the sequential copy and the parallel workers:
// the unchanged-file rule, the attempts with the locked-file rule, and the
// copy of one file's contents, time and mode.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/error.h"
#include "core/copy/copy_context.h"
#include "platform/platform.h"

namespace qv {

inline constexpr int copy_attempts_per_file = 3;
inline constexpr std::chrono::milliseconds copy_retry_pause{300};

// The folders of both sides, once open: entries are then reached by name
// in them, never by resolving a full path again (which a link swapped in
// on the way would redirect, and which a deep tree makes too long). Empty:
// the files are opened by full path (a single-file copy).
struct OpenFolders {
    std::shared_ptr<Folder> source;
    std::shared_ptr<Folder> destination;
};

// One file to copy, with what the folder listing already said about it, so
// the copy reads no metadata of its own.
struct CopyTask {
    // Without `folders`, the file's full paths. With them, `name` lies below
    // both folders and the full paths are made only for a message or a rule
    // (source_path, destination_path): building them per file costs more than
    // copying a small file.
    std::filesystem::path source;
    std::filesystem::path destination;
    std::filesystem::path name;         // below `folders` on both sides (one or more components)
    std::uint64_t size = 0;
    std::uint64_t modified_second = 0;  // what the unchanged-file rule compares
    FileTime modified;                  // carried over exactly
    std::uint32_t permissions = 0644;   // carried over
    FileTime accessed;                  // carried over
    Owner owner;                        // carried over where the process may
    // The same file under other names: device, inode and how many names.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 1;
    // What a new file in its destination folder is owned by; nothing where
    // owners are not carried over.
    std::optional<Owner> new_owner;
    // Its folder was created by this copy, so nothing can be there yet.
    bool destination_absent = false;
    // The listing gave only its type: size, time and mode are read on the open source.
    bool facts_from_handle = false;
    OpenFolders folders;
};

// A file reached by its full paths.
CopyTask make_copy_task(std::filesystem::path source, std::filesystem::path destination, const Metadata& listed,
                        bool destination_absent);
// A file reached by `name` below the open `folders`.
CopyTask make_copy_task_in(OpenFolders folders, std::filesystem::path name, const Metadata& listed,
                           bool destination_absent);
std::filesystem::path source_path(const CopyTask& task);
std::filesystem::path destination_path(const CopyTask& task);

// A file (or link) that could not be copied: "复制文件失败: {}" around the cause.
Error copy_failure(const Error& cause, const std::filesystem::path& source);

// Unchanged-file rule: a regular file (not a folder, not a link) of the same
// size whose modification time lies in the same whole second; with `exact`,
// at the same instant to a tenth of a microsecond (the finest a Windows
// volume keeps), so a same-size write later in that second is not missed.
bool is_unchanged(const Metadata& destination, const CopyTask& task, bool exact = false);

// Locked-file rule: the code when the innermost cause is an operating-system
// error of the access-denied, sharing-violation or lock-violation class.
std::optional<int> locked_file_code(const Error& e);

// Unchanged-file rule, then up to three attempts 300 ms apart; a locked
// LevelDB LOCK file is skipped. A final failure is wrapped with
// "复制文件失败: {}".
[[nodiscard]] Status copy_one_file(CopyContext& ctx, const CopyTask& task);

// A file already met under another name becomes a hard link to that name
// once the copy is done (see link_later_names); true when `task` is such a name.
bool named_before(CopyContext& ctx, const CopyTask& task, std::uint64_t device, std::uint64_t inode);
// Makes the later names of the copy's files links to their first ones.
[[nodiscard]] Status link_later_names(CopyTally& tally);

// One attempt: contents in 1 MiB chunks (one progress report each), then owner,
// mode, extended attributes and times. When the task's size, time and mode are not known
// (`facts_known` false), only the contents are carried over.
[[nodiscard]] Status copy_file_contents(CopyContext& ctx, const CopyTask& task, bool facts_known = true);

}  // namespace qv
