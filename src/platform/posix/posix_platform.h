#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <array>

#include "platform/platform.h"

namespace qv::posix {

// errno as an Error: the system's text, the code and its class.
Error os_error(int err);
// The class the engine tests for, from errno.
ErrorClass classify(int err);

// An owned descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    ~Fd();
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

Metadata metadata_from_stat(const struct ::stat& st);

// Create or truncate, never through a link: a link put in a file's place
// must not send the data somewhere else.
constexpr int write_flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;

// True when another process has a file open, or its working folder, at or
// below the folder `p`. Windows refuses to rename such a folder; Linux
// would let the process go on writing into the renamed folder.
bool folder_in_use(const fs::path& p);
// Those processes, each once; stops at the first when `first_only`.
std::vector<std::uint32_t> processes_in_folder(const fs::path& p, bool first_only);

// Access time left alone, last-write time set: the pair utimensat takes.
std::array<struct ::timespec, 2> modified_only(FileTime t);

// Access and last-write time: the pair utimensat takes.
std::array<struct ::timespec, 2> both_times(FileTime accessed, FileTime modified);

// Extended attributes and owners of an open descriptor, or of the entry
// `name` (links not followed) in the open folder `dirfd`.
Result<std::vector<Attribute>> fd_attributes(int fd);
Status set_fd_attribute(int fd, const Attribute& a);
Result<std::vector<Attribute>> entry_attributes_at(int dirfd, const fs::path& name);
Status set_entry_attribute_at(int dirfd, const fs::path& name, const Attribute& a);
// The user and group, or only the group where the process may not give the user.
Status set_fd_owner(int fd, Owner owner);
Status set_entry_owner_at(int dirfd, const fs::path& name, Owner owner);

// An open descriptor as a File, which owns it from now on.
std::unique_ptr<File> file_from_fd(Fd fd);
// How a file's path is resolved when it is opened.
enum class Resolve {
    follow_last,  // a link at the end is followed (the program's own files)
    no_links,     // no link on the way or at the end; `name` may be several components
};

// A regular file opened at `name` relative to the folder `dirfd` (AT_FDCWD:
// the current one), never blocking; anything else found there is refused.
// `checked` false: the caller knows the entry is a new file (O_EXCL).
Result<std::unique_ptr<File>> open_file_at(int dirfd, const fs::path& name, int flags, std::uint32_t mode,
                                           Resolve resolve, bool checked = true);
// A descriptor of the folder `name` below `dirfd`, reached without following links.
Result<Fd> open_folder_fd(int dirfd, const fs::path& name);
// Gives the owner rwx on the open folder `fd` where it lacks them.
Status make_owner_writable(int fd);
// rwx for the owner of the subfolder `name` of `dirfd` (never a link), so it can be opened.
Status make_owner_writable_at(int dirfd, const char* name);
// The process's file-creation mask, read once.
mode_t process_umask();
// The entries of the open folder `dirfd`, read from its current position on.
Result<std::vector<DirEntry>> list_dir_at(int dirfd);
// Names and types of the open folder `dirfd`, read from its current position on.
Result<std::vector<DirType>> list_types_at(int dirfd);
// Folder::each_sized from the descriptor's current position.
Status each_sized_at(int dirfd, const SizedVisit& each);

class PosixPlatform final : public Platform {
public:
    Result<Metadata> read_metadata(const fs::path& p) override;
    Result<Metadata> read_link_metadata(const fs::path& p) override;
    Result<EntryId> entry_id(const fs::path& p) override;
    Result<std::vector<DirEntry>> list_folder(const fs::path& p) override;
    Result<fs::path> read_link(const fs::path& p) override;
    Status rename_entry(const fs::path& from, const fs::path& to) override;
    Status rename_away(const fs::path& from, const fs::path& to) override;
    Status replace_file(const fs::path& from, const fs::path& to) override;
    Status make_folder_tree(const fs::path& p) override;
    Status make_folder(const fs::path& p, std::uint32_t mode) override;
    Status set_permissions(const fs::path& p, std::uint32_t mode) override;
    Status delete_tree(const fs::path& p) override;
    Status remove_link(const fs::path& p) override;
    Status remove_file(const fs::path& p) override;
    Status remove_folder(const fs::path& p) override;
    Status create_symlink(const fs::path& link, const fs::path& target) override;
    Result<std::unique_ptr<File>> open_read(const fs::path& p) override;
    Result<std::unique_ptr<File>> create_write(const fs::path& p, std::uint32_t mode) override;
    Result<std::unique_ptr<File>> open_append(const fs::path& p) override;
    Status set_modified(const fs::path& p, FileTime t) override;
    Status set_entry_modified(const fs::path& p, FileTime t) override;
    Status set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) override;
    Status make_hard_link(const fs::path& existing, const fs::path& link) override;
    std::optional<Owner> creator() override;
    Result<std::unique_ptr<Folder>> open_folder(const fs::path& p) override;
    Status flush_file_system(const fs::path& p) override;
    Result<std::vector<fs::path>> mounts_within(const fs::path& p) override;
    Result<fs::path> temp_folder() override;
    Result<fs::path> local_app_data() override;
    Result<fs::path> absolute(const fs::path& p) override;
    Result<fs::path> resolve_links(const fs::path& p) override;
    std::optional<std::string> env(const std::string& name) override;
    FileTime system_now() override;
    std::chrono::steady_clock::time_point monotonic_now() override;
    void sleep(std::chrono::milliseconds d) override;
    std::uint64_t thread_waits() override;
    Result<std::vector<std::uint32_t>> pids_holding(const fs::path& file) override;
    Result<std::vector<std::uint32_t>> pids_using(const fs::path& folder) override;
    Result<std::vector<std::vector<std::uint32_t>>> pids_using_each(const std::vector<fs::path>& folders) override;
    std::optional<std::string> process_name(std::uint32_t pid) override;
    Status terminate_process(std::uint32_t pid) override;
    Status spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
    Result<CommandOutput> run_captured(const std::string& program, const std::vector<std::string>& args) override;
    Result<std::unique_ptr<InstanceGuard>> claim_single_instance(const std::string& name) override;
    Result<VolumeInfo> volume_info(const fs::path& p) override;

    // --- the program's own files
    Result<std::unique_ptr<File>> open_append_private(const fs::path& p) override;
    Status save_private_file(const fs::path& p, std::span<const std::byte> data) override;
    Result<std::string> read_private_file(const fs::path& p, std::size_t limit) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_file(const fs::path& p) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_folder(const fs::path& p) override;
};

// The single-instance claim on the lock file `p`: nothing when another
// process holds it; an error when the file cannot serve as a lock.
Result<std::unique_ptr<InstanceGuard>> claim_lock_file(const fs::path& p);
// Where the claim named `name` is kept: the same file for every user.
fs::path instance_lock_path(const std::string& name);

}  // namespace qv::posix
