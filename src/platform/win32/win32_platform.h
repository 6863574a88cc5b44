#pragma once
// Shared pieces of the Windows implementation: wide paths in the `\\?\`
// form, system error texts, owned handles and metadata from the system's
// records. One file per area uses them (fs, files, folder, places, process).

#include <windows.h>
#include <restartmanager.h>

#include <map>
#include <mutex>
#include <optional>

#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

namespace qv::win32 {

// A Windows error code as an Error: FormatMessageW's text, the code, its class.
Error os_error(DWORD code);
// The calling thread's GetLastError as an Error.
Error last_error();
ErrorClass classify(DWORD code);
// Success, or the last error when `ok` is FALSE.
Status ok_or_last_error(BOOL ok);

std::wstring widen(std::string_view utf8);
// UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

// GetFullPathNameW: relative paths, `/`, `.` and `..` resolved.
Result<std::wstring> full_path_name(const std::wstring& p);
// The full `\\?\` form: many application-data trees are deeper than 260
// characters, and only this form lifts that limit on every Windows.
std::wstring long_path(const fs::path& p);
// Without the `\\?\` prefix and trailing separator, lower-cased: paths compared as Windows compares names.
std::wstring comparable_path(std::wstring w);
// `path` is `folder` or lies below it (both comparable_path forms).
bool at_or_below(const std::wstring& path, const std::wstring& folder);

// An owned kernel handle (null and INVALID_HANDLE_VALUE hold nothing).
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(Handle&& o) noexcept : h_(o.release()) {}
    Handle& operator=(Handle&& o) noexcept;
    ~Handle();
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }
    explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_ = nullptr;
};

// An owned search handle (FindFirstFileExW, FindFirstVolumeW), closed by its own function.
template <BOOL(WINAPI* Close)(HANDLE)>
class SearchHandle {
public:
    explicit SearchHandle(HANDLE h) : h_(h) {}
    SearchHandle(const SearchHandle&) = delete;
    SearchHandle& operator=(const SearchHandle&) = delete;
    ~SearchHandle() {
        if (h_ != INVALID_HANDLE_VALUE) Close(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

FileTime from_filetime(const FILETIME& ft);
FILETIME to_filetime(FileTime t);

// A reparse point whose tag has the name-surrogate bit: junctions and symbolic links.
bool is_link(DWORD attributes, DWORD reparse_tag);
// The two names every listing holds besides the entries.
inline bool dot_or_dotdot(std::wstring_view n) { return n == L"." || n == L".."; }
// Read-only maps to the mode without write bits, as the copy code expects.
Metadata metadata_from(DWORD attributes, DWORD reparse_tag, std::uint64_t length, const FILETIME& written);

// CreateFileW on the long form; `flags` adds to FILE_FLAG_BACKUP_SEMANTICS
// (so folders open too). Every sharing mode is granted unless `share` says less.
Result<Handle> open_entry(const fs::path& p, DWORD access, DWORD disposition, DWORD flags,
                          DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
// What the open handle is, checked on the handle itself.
Result<Metadata> metadata_of(HANDLE h);

inline constexpr ULONG all_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// How open_below opens the last part of a name (NtCreateFile's access,
// disposition, options and sharing); the reparse point itself is always opened.
struct BelowOpen {
    ACCESS_MASK access;
    ULONG disposition;  // FILE_OPEN, FILE_CREATE, FILE_OVERWRITE_IF
    ULONG options;      // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE or neither
    ULONG share;
    static BelowOpen folder();
    static BelowOpen attributes();
    static BelowOpen read_file();
};
// Opens `name`, relative and made of plain parts, below the open `folder` by
// its handle; a link among the leading parts is refused, never followed.
Result<Handle> open_below(HANDLE folder, const fs::path& name, const BelowOpen& how);

// The first range holding data at or after `from` (a file that is not sparse is data throughout).
Result<std::optional<DataRange>> next_allocated_range(HANDLE h, std::uint64_t from);

// The two names in a junction's or symbolic link's reparse data.
struct ReparseNames {
    bool junction = false;   // a mount point, not a symbolic link
    std::wstring substitute;  // what the system follows (`\??\C:\...` for a junction)
    std::wstring print;       // the target as the user gave it
};
Result<ReparseNames> read_reparse(const fs::path& p);
// The reparse data of a junction to `substitute` (the `\??\` form).
std::vector<std::byte> mount_point_data(std::wstring_view substitute, std::wstring_view print);
// A junction at `link`, which must not exist.
Status make_junction(const fs::path& link, std::wstring_view substitute, std::wstring_view print);

// A security descriptor whose access list lets in only the user, SYSTEM and
// Administrators, cut off from what the parent would pass on.
class PrivateSecurity {
public:
    static Result<PrivateSecurity> make();
    PrivateSecurity(PrivateSecurity&& o) noexcept : sd_(std::exchange(o.sd_, nullptr)) {}
    PrivateSecurity& operator=(PrivateSecurity&&) = delete;
    ~PrivateSecurity();
    PSECURITY_DESCRIPTOR get() const { return sd_; }

private:
    explicit PrivateSecurity(PSECURITY_DESCRIPTOR sd) : sd_(sd) {}
    PSECURITY_DESCRIPTOR sd_ = nullptr;
};
// One new folder with that security.
Status make_private_folder(const fs::path& p);

// One entry of an access list that grants something.
struct Allowed {
    std::wstring sid;  // "S-1-5-…"
    ACCESS_MASK mask = 0;
};
// Whether the entries let in anybody besides `user_sid`, SYSTEM,
// Administrators and the creator-owner placeholder.
bool others_allowed(const std::vector<Allowed>& entries, std::wstring_view user_sid);

// The entries of folder `p` (FindFirstFileExW), links not followed.
Result<std::vector<DirEntry>> list_path(const fs::path& p);

// An open file over `h`.
std::unique_ptr<File> make_file(Handle h);
// An open file over `h` once the handle shows a plain file: a link or a folder is refused.
Result<std::unique_ptr<File>> checked_file(Result<Handle> h);
// Sets or clears the read-only attribute, leaving the times as they are.
Status set_read_only(HANDLE h, bool read_only);
// Opens `p` as a file, refusing a link or a folder found in its place.
Result<std::unique_ptr<File>> open_read_nofollow(const fs::path& p);
// Creates or truncates `p`, refusing a link found in its place.
Result<std::unique_ptr<File>> create_write_nofollow(const fs::path& p);

// The standard rules for one argument of a command line: quoted when empty
// or holding a space or tab, backslashes doubled only before a quote.
void append_argument(std::wstring& line, std::wstring_view arg);
std::wstring command_line(const std::string& program, const std::vector<std::string>& args);
std::wstring command_line(std::wstring_view program, const std::vector<std::string>& args);

// What was found of each process to be ended, by the Restart Manager or by
// its program's path: ending one is judged by it (its start time tells a
// reused identifier apart). A process found by neither is never ended.
class NamedProcesses {
public:
    struct Named {
        FILETIME started{};
        RM_APP_TYPE type = RmUnknownApp;
    };
    void remember(const RM_PROCESS_INFO& info);
    // A process found by its program's path, seen as the Restart Manager
    // would name it (see found_process).
    void remember_found(std::uint32_t pid, const Named& seen);
    std::optional<Named> find(std::uint32_t pid) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Named> named_;
};

// A running process as the Restart Manager would describe it: its start
// time and whether it is a service (session 0) or critical to the system.
std::optional<NamedProcesses::Named> found_process(HANDLE process, std::uint32_t pid);

// Ends `pid` unless `named` (what was found of it) forbids it, and waits a
// bounded time for it to be gone.
[[nodiscard]] Status end_named_process(std::uint32_t pid, const NamedProcesses& named);

class Win32Platform final : public Platform {
public:
    Result<Metadata> read_metadata(const fs::path& p) override;
    Result<Metadata> read_link_metadata(const fs::path& p) override;
    Result<EntryId> entry_id(const fs::path& p) override;
    Result<std::vector<DirEntry>> list_folder(const fs::path& p) override;
    Result<fs::path> read_link(const fs::path& p) override;
    Status rename_entry(const fs::path& from, const fs::path& to) override;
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
    Result<std::unique_ptr<Folder>> open_folder(const fs::path& p) override;
    Result<fs::path> temp_folder() override;
    Result<fs::path> local_app_data() override;
    Result<fs::path> absolute(const fs::path& p) override;
    Result<fs::path> resolve_links(const fs::path& p) override;
    std::optional<std::string> env(const std::string& name) override;
    FileTime system_now() override;
    std::chrono::steady_clock::time_point monotonic_now() override;
    void sleep(std::chrono::milliseconds d) override;
    Result<std::vector<std::uint32_t>> pids_holding(const fs::path& file) override;
    Result<std::vector<std::vector<std::uint32_t>>> pids_using_each(const std::vector<fs::path>& folders) override;
    std::optional<std::string> process_name(std::uint32_t pid) override;
    Status terminate_process(std::uint32_t pid) override;
    Status spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
    Result<CommandOutput> run_captured(const std::string& program, const std::vector<std::string>& args) override;
    std::string console_text(std::string_view bytes) override;
    Result<std::unique_ptr<InstanceGuard>> claim_single_instance(const std::string& name) override;

    Result<VolumeInfo> volume_info(const fs::path& p) override;
    Result<bool> lets_others_in(const fs::path& p) override;
    Status flush_file_system(const fs::path& p) override;
    Result<std::vector<fs::path>> mounts_within(const fs::path& p) override;
    Result<std::unique_ptr<File>> open_append_private(const fs::path& p) override;
    Status save_private_file(const fs::path& p, std::span<const std::byte> data) override;
    Result<std::string> read_private_file(const fs::path& p, std::size_t limit) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_file(const fs::path& p) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_folder(const fs::path& p) override;

private:
    NamedProcesses named_;
};

}  // namespace qv::win32
