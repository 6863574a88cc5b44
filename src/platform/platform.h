#pragma once
// The only door to the operating system. Engine code calls `platform()`;
// tests may install a wrapper (see tests/support/fault_platform.h) that
// injects failures the real system here cannot produce.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv {

namespace fs = std::filesystem;

// A file time with nanoseconds: seconds since 1970-01-01 UTC (negative before).
struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    bool operator==(const FileTime&) const = default;
};

// Whole seconds since 1970, fractions dropped, 0 before 1970.
constexpr std::uint64_t unix_seconds(FileTime t) {
    return t.seconds < 0 ? 0 : static_cast<std::uint64_t>(t.seconds);
}

// `pipe`: a named pipe; `other`: sockets and devices.
enum class EntryType : std::uint8_t { file, directory, link, other, pipe };

// What the system said about one path or listing entry.
struct Metadata {
    EntryType type = EntryType::other;
    std::uint64_t length = 0;     // logical size in bytes
    FileTime modified;            // last-write time
    std::uint32_t permissions = 0;  // mode bits (07777)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t allocated = 0;  // bytes the file system holds for it (below `length`: holes)
    // A link that is a Windows directory junction (a mount point), not a symbolic link.
    bool junction = false;
    FileTime accessed;            // last-access time
    std::uint32_t owner = 0;      // user id (0 where the system keeps none)
    std::uint32_t group = 0;      // group id
    std::uint64_t links = 1;      // names the file has (hard links)
    // When the entry was made, as the file system stamps it: compared, never
    // shown. 0 when the file system keeps no such time (or it was not asked).
    std::uint64_t born = 0;

    // A directory (after following links when read that way).
    bool is_directory() const { return type == EntryType::directory; }
    // A junction or symbolic link: only seen when links are not followed.
    bool is_link() const { return type == EntryType::link; }
    // A regular file.
    bool is_file() const { return type == EntryType::file; }
};

// What the file system says an entry is, as far as it can tell two apart:
// the same path on another drive, or a folder made again there, reads
// otherwise. A path alone never says so (drive letters are reassigned,
// removable drives share mount points).
struct EntryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t inode_high = 0;  // the upper half of a 128-bit file id; 0 where ids are 64-bit
    std::uint64_t born = 0;        // 0: the file system keeps no birth time
    std::uint64_t volume = 0;      // the file system's own id (Linux f_fsid, Windows volume serial); 0: none
    bool operator==(const EntryId&) const = default;
};

// Who owns an entry: a user and a group id.
struct Owner {
    std::uint32_t user = 0;
    std::uint32_t group = 0;
    bool operator==(const Owner&) const = default;
};

// One extended attribute (an ACL among them: `system.posix_acl_access`).
struct Attribute {
    std::string name;
    std::string value;  // raw bytes
    bool operator==(const Attribute&) const = default;
};

// Bytes [start, end) of a file that hold data; what lies between two ranges is a hole.
struct DataRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// One entry of a folder listing, read without following links. An entry
// may fail on its own while the listing goes on.
struct DirEntry {
    fs::path name;
    Result<Metadata> meta;
};

// One entry of a folder listing by type alone: what the folder itself holds,
// so no entry's metadata is read (unless the file system keeps no types).
struct DirType {
    fs::path name;
    Result<EntryType> type;
};

// One entry as a sizing walk sees it, handed over while the listing is read:
// `name` is valid only during the call. A file comes with its metadata (links
// not followed; null when it could not be read), anything else with its type.
struct SizedEntry {
    std::basic_string_view<fs::path::value_type> name;
    EntryType type = EntryType::other;
    const Metadata* meta = nullptr;
};

using SizedVisit = std::function<void(const SizedEntry&)>;

// An open file. Closed when destroyed.
class File {
public:
    virtual ~File() = default;
    // Up to buffer.size() bytes; 0 at end of file.
    [[nodiscard]] virtual Result<std::size_t> read(std::span<std::byte> buffer) = 0;
    // All of `data`.
    [[nodiscard]] virtual Status write(std::span<const std::byte> data) = 0;
    // Copies up to `max` bytes from this file's position into `dest` inside
    // the kernel. Nothing (no value) when the two files cannot do that:
    // the caller then reads and writes.
    [[nodiscard]] virtual std::optional<Result<std::size_t>> copy_to(File& dest, std::size_t max) = 0;
    [[nodiscard]] virtual Status set_modified(FileTime t) = 0;
    [[nodiscard]] virtual Status set_permissions(std::uint32_t mode) = 0;

    // Like copy_to, between files on any two file systems (the kernel still
    // moves the bytes). Nothing when the system cannot: the caller reads and writes.
    [[nodiscard]] virtual std::optional<Result<std::size_t>> send_to(File& dest, std::size_t max) = 0;

    // --- the open handle itself, and holes
    // What the open file is (no path is looked up again).
    [[nodiscard]] virtual Result<Metadata> metadata() = 0;
    // The first range holding data at or after `from`; nothing when only a hole follows.
    [[nodiscard]] virtual Result<std::optional<DataRange>> next_data(std::uint64_t from) = 0;
    // Reads and writes go on at `offset`.
    [[nodiscard]] virtual Status seek(std::uint64_t offset) = 0;
    // Cuts the file, or extends it with a hole, to `length` bytes.
    [[nodiscard]] virtual Status set_length(std::uint64_t length) = 0;

    // Ends a copy from `source` into this file. Where the system is flushed
    // file by file (Windows) the data goes to the disk through this handle,
    // then what the system keeps beside the contents is carried over (the
    // read-only, hidden and system attributes and the creation time); set
    // after the flush, since a read-only file cannot be opened for writing again.
    [[nodiscard]] virtual Status finish_copy(File& source) {
        (void)source;
        return {};
    }

    // --- what the system keeps beside the contents (defaults: a system
    // that keeps none of it here)
    // Access and last-write time at once.
    [[nodiscard]] virtual Status set_times(FileTime accessed, FileTime modified) {
        (void)accessed;
        return set_modified(modified);
    }
    [[nodiscard]] virtual Status set_owner(Owner owner) {
        (void)owner;
        return fail(Error("owners are not carried over here"));
    }
    // Every extended attribute the process may read, in the system's order.
    [[nodiscard]] virtual Result<std::vector<Attribute>> attributes() { return std::vector<Attribute>{}; }
    [[nodiscard]] virtual Status set_attribute(const Attribute& a) {
        return fail(Error("extended attributes are not kept here: " + a.name));
    }
};

// An open folder: entries are reached by name relative to it, without
// resolving the folder's full path again for each one. Usable from several
// threads at once. Closed when destroyed.
class Folder {
public:
    virtual ~Folder() = default;
    // The path it was opened by (for messages and logs).
    virtual const fs::path& path() const = 0;
    // Like Platform::list_folder.
    [[nodiscard]] virtual Result<std::vector<DirEntry>> list() = 0;
    // `name` is an entry of this folder or a relative path below it, at any
    // depth. No link is followed on the way or at the end, the open never
    // blocks, and anything but a regular file is refused.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> open_read(const fs::path& name) = 0;
    // Create or truncate; a new file gets `mode`. Reached as open_read reaches
    // a file; anything but a regular file in its place is refused.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t mode) = 0;
    // A subfolder; a link in its place is refused, never followed.
    [[nodiscard]] virtual Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) = 0;

    // --- entries by name, for trees deeper than a path can name
    // Names and types only, links not followed: cheaper than `list`.
    [[nodiscard]] virtual Result<std::vector<DirType>> list_types() = 0;
    // Like list_types followed by read_metadata of each file, without a name
    // kept per entry: what a scan of many small files pays for. An entry whose
    // type cannot be read is left out; on an error the entries handed so far
    // are not all of the folder's.
    [[nodiscard]] virtual Status each_sized(const SizedVisit& each);
    // The folder itself.
    [[nodiscard]] virtual Result<Metadata> metadata() = 0;
    [[nodiscard]] virtual Status set_permissions(std::uint32_t mode) = 0;
    // The entry itself, links not followed.
    [[nodiscard]] virtual Result<Metadata> read_metadata(const fs::path& name) = 0;
    // A new file with `mode`, reached as create_write reaches it; an existing entry is an error.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> create_new(const fs::path& name, std::uint32_t mode) = 0;
    // One new folder with exactly `mode`; an existing entry is an error.
    [[nodiscard]] virtual Status make_folder(const fs::path& name, std::uint32_t mode) = 0;
    // A named pipe with exactly `mode`.
    [[nodiscard]] virtual Status make_pipe(const fs::path& name, std::uint32_t mode) = 0;
    [[nodiscard]] virtual Result<fs::path> read_link(const fs::path& name) = 0;
    [[nodiscard]] virtual Status create_symlink(const fs::path& name, const fs::path& target) = 0;
    // A directory junction to `target` as read_link gave it (a system without
    // junctions makes a symbolic link).
    [[nodiscard]] virtual Status create_junction(const fs::path& name, const fs::path& target) = 0;
    // A file, link or special entry (never a folder).
    [[nodiscard]] virtual Status remove_entry(const fs::path& name) = 0;
    // An empty subfolder.
    [[nodiscard]] virtual Status remove_folder(const fs::path& name) = 0;
    // A subfolder as open_folder opens it, its owner first given read, write
    // and search rights where they lack: for emptying a tree this program owns.
    [[nodiscard]] virtual Result<std::unique_ptr<Folder>> open_folder_to_clear(const fs::path& name) = 0;

    // --- what the system keeps beside the contents, for the folder itself
    // and for an entry by name (links not followed; defaults as for File)
    [[nodiscard]] virtual Status set_owner(Owner owner) {
        (void)owner;
        return fail(Error("owners are not carried over here"));
    }
    [[nodiscard]] virtual Status set_entry_owner(const fs::path& name, Owner owner) {
        (void)owner;
        return fail(Error("owners are not carried over here: " + name.string()));
    }
    [[nodiscard]] virtual Status set_entry_times(const fs::path& name, FileTime accessed, FileTime modified) {
        (void)accessed;
        (void)modified;
        return fail(Error("entry times cannot be set here: " + name.string()));
    }
    [[nodiscard]] virtual Result<std::vector<Attribute>> attributes() { return std::vector<Attribute>{}; }
    [[nodiscard]] virtual Status set_attribute(const Attribute& a) {
        return fail(Error("extended attributes are not kept here: " + a.name));
    }
    [[nodiscard]] virtual Result<std::vector<Attribute>> entry_attributes(const fs::path& name) {
        (void)name;
        return std::vector<Attribute>{};
    }
    [[nodiscard]] virtual Status set_entry_attribute(const fs::path& name, const Attribute& a) {
        return fail(Error("extended attributes are not kept here: " + (name / a.name).string()));
    }
};

// The system's single-instance claim; released when destroyed.
class InstanceGuard {
public:
    virtual ~InstanceGuard() = default;
};

struct CommandOutput {
    int exit_code = 0;
    std::string out;  // raw bytes
    std::string err;  // raw bytes
};

// Where a volume's data lives: on this machine for good, on a drive that
// can be unplugged, or on another machine.
enum class VolumeKind : std::uint8_t { fixed, removable, network };

// The file system that holds a path.
struct VolumeInfo {
    std::uint64_t free_bytes = 0;   // what an unprivileged user may still write
    std::uint64_t total_bytes = 0;
    std::string file_system;        // its type, e.g. "ext4", "vfat", "FAT32"; empty when unknown
    std::string mount_point;        // where it is mounted; empty when unknown
    VolumeKind kind = VolumeKind::fixed;
    bool read_only = false;         // mounted (or write-protected) read-only
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- metadata and listings
    [[nodiscard]] virtual Result<Metadata> read_metadata(const fs::path& p) = 0;       // links followed
    [[nodiscard]] virtual Result<Metadata> read_link_metadata(const fs::path& p) = 0;  // the entry itself
    [[nodiscard]] virtual Result<std::vector<DirEntry>> list_folder(const fs::path& p) = 0;
    // The entry itself (a link is not followed), as EntryId tells it.
    [[nodiscard]] virtual Result<EntryId> entry_id(const fs::path& p);
    [[nodiscard]] virtual Result<fs::path> read_link(const fs::path& p) = 0;  // a link's target text

    // --- changes
    // Never copies: across file systems it fails with ErrorClass::not_same_device.
    [[nodiscard]] virtual Status rename_entry(const fs::path& from, const fs::path& to) = 0;
    // The same for a folder taken from the programs that use it (the move's
    // backup): one a program opened a file in while it went is put back and
    // the rename refused as in use. Windows refuses such a rename by itself.
    [[nodiscard]] virtual Status rename_away(const fs::path& from, const fs::path& to) { return rename_entry(from, to); }
    // Puts the file `from` in place of `to` in one step, replacing an existing `to`.
    [[nodiscard]] virtual Status replace_file(const fs::path& from, const fs::path& to) = 0;
    // Every missing folder of the path; an existing folder is success.
    [[nodiscard]] virtual Status make_folder_tree(const fs::path& p) = 0;
    // One folder with the given mode; an existing one is an error.
    [[nodiscard]] virtual Status make_folder(const fs::path& p, std::uint32_t mode) = 0;
    [[nodiscard]] virtual Status set_permissions(const fs::path& p, std::uint32_t mode) = 0;
    // A folder and everything in it; links inside are removed as links, and
    // each folder is made writable for its owner on the way down.
    [[nodiscard]] virtual Status delete_tree(const fs::path& p) = 0;
    // The link itself, never what it points to.
    [[nodiscard]] virtual Status remove_link(const fs::path& p) = 0;
    [[nodiscard]] virtual Status remove_file(const fs::path& p) = 0;
    // An empty folder.
    [[nodiscard]] virtual Status remove_folder(const fs::path& p) = 0;
    // A symbolic link at `link` whose target text is `target`.
    [[nodiscard]] virtual Status create_symlink(const fs::path& link, const fs::path& target) = 0;

    // --- files
    // The file at `p` (a link at the end is followed); the open never blocks
    // and anything but a regular file is refused.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> open_read(const fs::path& p) = 0;
    // Create or truncate; a new file gets `mode`.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> create_write(const fs::path& p,
                                                                     std::uint32_t mode = 0644) = 0;
    // Create if missing; every write lands at the end.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> open_append(const fs::path& p) = 0;
    [[nodiscard]] virtual Status set_modified(const fs::path& p, FileTime t) = 0;
    // The last-write time of the entry itself: a folder, or a link (never
    // what it leads to).
    [[nodiscard]] virtual Status set_entry_modified(const fs::path& p, FileTime) {
        return fail(Error("entry times cannot be set here: " + p.string()));
    }
    // Access and last-write time of the entry itself (never what a link leads to).
    [[nodiscard]] virtual Status set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) {
        (void)accessed;
        return set_entry_modified(p, modified);
    }
    // A second name `link` for the file `existing` (a hard link); never replaces.
    [[nodiscard]] virtual Status make_hard_link(const fs::path& existing, const fs::path& link) {
        return fail(Error("hard links cannot be made here: " + existing.string() + " -> " + link.string()));
    }
    // The owner a new entry of this process gets (outside a folder that hands
    // on its group); nothing where owners are not carried over.
    virtual std::optional<Owner> creator() { return std::nullopt; }
    // A folder to open entries in by name; a link to a folder is followed.
    [[nodiscard]] virtual Result<std::unique_ptr<Folder>> open_folder(const fs::path& p) = 0;

    // --- before old data goes
    // Writes what the system holds in memory for the file system of `p` to its
    // disk (on Windows each copied file was flushed by File::finish_copy).
    [[nodiscard]] virtual Status flush_file_system(const fs::path& p) = 0;
    // The mount points at or below the folder `p` (links in `p` resolved): other
    // file systems, and folders mounted again elsewhere, that a walk would enter.
    [[nodiscard]] virtual Result<std::vector<fs::path>> mounts_within(const fs::path& p) = 0;

    // --- places
    // The program's own folder names: `kestrun/Velmora` in the local
    // application-data folder, with `cache` and `backups` inside.
    static constexpr const char* vendor_folder_name = "kestrun";
    static constexpr const char* own_folder_name = "Velmora";
    static constexpr const char* backups_folder_name = "backups";
    // The user's private temporary folder with Velmora/backups inside it:
    // each level a folder owned by the user, not a link, mode 0700 (made so
    // when missing or looser). Fails when one level is not.
    [[nodiscard]] virtual Result<fs::path> temp_folder() = 0;
    // The local application-data folder (XDG data home on Linux).
    [[nodiscard]] virtual Result<fs::path> local_app_data() = 0;
    // `p` against the current folder when it is relative.
    [[nodiscard]] virtual Result<fs::path> absolute(const fs::path& p) = 0;
    // The absolute `p` with every link (and junction) in the part of it that
    // exists followed, the rest as written: one name for one place.
    [[nodiscard]] virtual Result<fs::path> resolve_links(const fs::path& p) = 0;
    // An environment variable's raw bytes; nothing when unset.
    virtual std::optional<std::string> env(const std::string& name) = 0;

    // --- clocks
    virtual FileTime system_now() = 0;
    virtual std::chrono::steady_clock::time_point monotonic_now() = 0;
    // Blocks the calling thread; test wrappers record instead.
    virtual void sleep(std::chrono::milliseconds d) = 0;

    // --- waits
    // How many times the calling thread has had to wait so far (on the disk,
    // on a lock): whether a walk's listings come from memory. 0 where unknown.
    virtual std::uint64_t thread_waits() { return 0; }

    // --- processes
    // Processes that hold `file` open, in the system's order.
    [[nodiscard]] virtual Result<std::vector<std::uint32_t>> pids_holding(const fs::path& file) = 0;
    // Other processes that use anything at or below the folder `folder`: a
    // file held open or mapped, their working folder. This process is left out.
    [[nodiscard]] virtual Result<std::vector<std::uint32_t>> pids_using(const fs::path& folder) {
        return fail(Error("the processes using a folder cannot be listed here: " + folder.string()));
    }
    // The same for many folders at once, answered in their order; the system
    // is asked once where it can be, not once per folder.
    [[nodiscard]] virtual Result<std::vector<std::vector<std::uint32_t>>> pids_using_each(
        const std::vector<fs::path>& folders) {
        std::vector<std::vector<std::uint32_t>> users;
        for (const auto& folder : folders) {
            auto one = pids_using(folder);
            QV_TRY(one);
            users.push_back(std::move(*one));
        }
        return users;
    }
    // The program a process runs, for messages; nothing when it cannot be read.
    virtual std::optional<std::string> process_name(std::uint32_t) { return std::nullopt; }
    // Never this process, and never one of another user.
    [[nodiscard]] virtual Status terminate_process(std::uint32_t pid) = 0;
    // Starts a program from an argument vector, does not wait, reaps it.
    [[nodiscard]] virtual Status spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args) = 0;
    // Runs a program, captures both streams, waits for it.
    [[nodiscard]] virtual Result<CommandOutput> run_captured(const std::string& program,
                                                             const std::vector<std::string>& args) = 0;
    // What a console program wrote, as UTF-8: Windows' console programs write
    // in the console's (OEM) code page, e.g. GBK; elsewhere the bytes are the text.
    virtual std::string console_text(std::string_view bytes) { return std::string(bytes); }
    // Nothing when another copy holds the claim; an error when the claim
    // cannot be made for another reason (say why: it is not a second copy).
    [[nodiscard]] virtual Result<std::unique_ptr<InstanceGuard>> claim_single_instance(
        const std::string& name) = 0;

    // --- the program's own files, where others may have put something first
    // Create (0600) or append, narrowed to 0600; never through a link, never
    // waiting on a pipe: only a regular file of this user with one name.
    [[nodiscard]] virtual Result<std::unique_ptr<File>> open_append_private(const fs::path& p) = 0;
    // The whole of `p` replaced by `data` in one step that survives a crash:
    // written (0600) under a temporary name beside it, put on the disk,
    // renamed over `p`, the rename put on the disk. No link is followed.
    [[nodiscard]] virtual Status save_private_file(const fs::path& p, std::span<const std::byte> data) = 0;
    // The whole of `p` when it is a plain file of this user with one name and
    // at most `limit` bytes; a link there is refused, never followed.
    [[nodiscard]] virtual Result<std::string> read_private_file(const fs::path& p, std::size_t limit) = 0;
    // An exclusive lock on the plain file `p` of this user (made 0600 when
    // missing, never through a link), held until the guard goes. Nothing when
    // another holder has it, in this process or another.
    [[nodiscard]] virtual Result<std::unique_ptr<InstanceGuard>> lock_private_file(const fs::path& p) = 0;
    // The same lock tied to the existing folder `p` of this user (never a
    // link), so that deleting a file cannot release it while held: the lock
    // is taken on the folder at `p` as it stands once locked. On Windows, a
    // lock file beside it (`p` + ".lock"), which cannot be deleted while held.
    [[nodiscard]] virtual Result<std::unique_ptr<InstanceGuard>> lock_private_folder(const fs::path& p) = 0;

    // --- access
    // The folder's access rules let accounts other than this user, the system
    // and administrators in. A system whose data folders are not private by
    // custom answers no.
    [[nodiscard]] virtual Result<bool> lets_others_in(const fs::path&) { return false; }

    // --- volumes (a system without it answers with an error)
    [[nodiscard]] virtual Result<VolumeInfo> volume_info(const fs::path& p) {
        return fail(Error("volume information is not available here: " + p.string()));
    }
};

// The process-wide instance (the real system unless a test replaced it).
Platform& platform();
// The real system's implementation.
Platform& system_platform();
// Installs `p` (or the real system for nullptr); returns the previous one.
Platform* set_platform(Platform* p);

}  // namespace qv
