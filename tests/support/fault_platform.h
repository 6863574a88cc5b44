#pragma once
// A Platform that passes every call to the real one, except the calls a
// test marked to fail; and a sleeper that records pauses instead of waiting.
// Install it for one scope with ScopedPlatform.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv::test {

enum class Op {
    read_metadata, read_link_metadata, list_folder, read_link, rename_entry, replace_file, make_folder_tree,
    make_folder, set_permissions, delete_tree, remove_link, remove_file, remove_folder, create_symlink,
    create_junction,  // on an open Folder
    open_read, create_write, open_append, set_modified, temp_folder, local_app_data,
    pids_holding, pids_using, terminate_process, spawn_detached, run_captured, claim_single_instance, open_folder,
    flush_file_system, mounts_within,
    file_read, file_write, file_set_modified,  // calls on an open File
    make_pipe,  // on an open Folder
    save_private_file, read_private_file, lock_private_file, lock_private_folder,
    set_attribute,  // on an open File or Folder, or an entry of a Folder
    make_hard_link,
};

// The error a Windows machine would give for that class: codes 5, 17, 32,
// 33 (87 for `other`) with the system's message.
Error windows_error(ErrorClass cls);

class FaultPlatform : public Platform {
public:
    explicit FaultPlatform(Platform& real = system_platform()) : real_(real) {}

    // The nth call (1-based, counted per operation from now) fails.
    void fail_nth(Op op, int nth, Error e);
    void fail_nth(Op op, int nth, ErrorClass cls) { fail_nth(op, nth, windows_error(cls)); }
    // Every call whose (first) path equals `path` fails; an empty path: every call.
    void fail_path(Op op, const fs::path& path, Error e);
    void fail_path(Op op, const fs::path& path, ErrorClass cls) { fail_path(op, path, windows_error(cls)); }
    void fail_always(Op op, ErrorClass cls) { fail_path(op, {}, windows_error(cls)); }
    // A failure decided per call: return an error to fail it.
    void fail_when(Op op, std::function<std::optional<Error>(const fs::path&)> decide);
    void clear_faults();

    int calls(Op op) const;
    // Takes back one counted call that the system below refused to make
    // (a kernel copy Windows does not have): it neither counts nor fails.
    void uncount(Op op);
    std::vector<std::chrono::milliseconds> sleeps() const;
    // Also wait for real (default: only record).
    void set_real_sleep(bool on) { real_sleep_ = on; }

    // Replies for what the machine under test would answer.
    void set_env(const std::string& name, std::optional<std::string> value);
    void set_local_app_data(Result<fs::path> p) { local_app_data_ = std::move(p); }
    void set_temp_folder(Result<fs::path> p) { temp_folder_ = std::move(p); }
    void set_system_now(FileTime t) { now_ = t; }
    void set_pids_holding(std::function<Result<std::vector<std::uint32_t>>(const fs::path&)> f) {
        pids_ = std::move(f);
    }
    void set_pids_using(std::function<Result<std::vector<std::uint32_t>>(const fs::path&)> f) {
        using_ = std::move(f);
    }
    // The names of made-up processes; once set, no other process has one.
    void set_process_names(std::map<std::uint32_t, std::string> names) { names_ = std::move(names); }
    void set_run_captured(std::function<Result<CommandOutput>(const std::string&, const std::vector<std::string>&)> f) {
        run_ = std::move(f);
    }
    // The device and inode number the entry at `path` reports (set before
    // the calls that read it): an inode number the file system reused.
    void report_inode(const fs::path& path, std::uint64_t device, std::uint64_t inode) {
        inodes_[path] = {device, inode};
    }
    // What entry_id answers for the entry at `path` (another drive at the
    // same letter, say); unset: the real answer.
    void report_entry_id(const fs::path& path, EntryId id) { ids_[path] = id; }
    // What volume_info answers (a full disk, say); unset: the real answer.
    void set_volume_info(std::function<Result<VolumeInfo>(const fs::path&)> f) { volume_ = std::move(f); }
    // The link at `p`, read through an open folder, is a junction (Linux has none).
    void mark_junction(const fs::path& p);
    bool is_junction(const fs::path& p) const;
    // What lets_others_in answers for every folder; unset: the real answer.
    void set_lets_others_in(bool open) { others_in_ = open; }
    // Programs given to spawn_detached and run_captured, with their arguments.
    std::vector<std::vector<std::string>> commands() const;
    std::vector<std::uint32_t> terminated() const;
    // Let terminate_process reach the real system (default: only record).
    void set_real_terminate(bool on) { real_terminate_ = on; }

    Result<Metadata> read_metadata(const fs::path& p) override;
    Result<Metadata> with_reported_inode(const fs::path& p, Result<Metadata> meta) const;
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
    // Counts and fails as set_modified.
    Status set_entry_modified(const fs::path& p, FileTime t) override;
    // Counts and fails as set_modified.
    Status set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) override;
    Status make_hard_link(const fs::path& existing, const fs::path& link) override;
    std::optional<Owner> creator() override { return real_.creator(); }
    // Calls on the open folder count and fail as the same calls by full path
    // (its path / the name): open_read, create_write (and create_new),
    // list_folder (and list_types), open_folder (and open_folder_to_clear), read_link_metadata
    // (read_metadata), make_folder, make_pipe, read_link, create_symlink,
    // remove_file (remove_entry), remove_folder, set_permissions (the folder's own).
    Result<std::unique_ptr<Folder>> open_folder(const fs::path& p) override;
    Status flush_file_system(const fs::path& p) override;
    Result<std::vector<fs::path>> mounts_within(const fs::path& p) override;
    Result<fs::path> temp_folder() override;
    Result<fs::path> local_app_data() override;
    Result<fs::path> absolute(const fs::path& p) override { return real_.absolute(p); }
    Result<fs::path> resolve_links(const fs::path& p) override { return real_.resolve_links(p); }
    std::optional<std::string> env(const std::string& name) override;
    FileTime system_now() override;
    std::chrono::steady_clock::time_point monotonic_now() override;
    void sleep(std::chrono::milliseconds d) override;
    Result<std::vector<std::uint32_t>> pids_holding(const fs::path& file) override;
    Result<std::vector<std::uint32_t>> pids_using(const fs::path& folder) override;
    Result<std::vector<std::vector<std::uint32_t>>> pids_using_each(const std::vector<fs::path>& folders) override;
    std::optional<std::string> process_name(std::uint32_t pid) override;
    Status terminate_process(std::uint32_t pid) override;
    Status spawn_detached(const std::string& program, const std::vector<std::string>& args) override;
    Result<CommandOutput> run_captured(const std::string& program, const std::vector<std::string>& args) override;
    std::string console_text(std::string_view bytes) override { return real_.console_text(bytes); }
    Result<std::unique_ptr<InstanceGuard>> claim_single_instance(const std::string& name) override;
    Result<VolumeInfo> volume_info(const fs::path& p) override { return volume_ ? volume_(p) : real_.volume_info(p); }
    Result<bool> lets_others_in(const fs::path& p) override {
        return others_in_ ? Result<bool>(*others_in_) : real_.lets_others_in(p);
    }

    // The program's own files; open_append_private counts and fails as open_append.
    Result<std::unique_ptr<File>> open_append_private(const fs::path& p) override;
    // The journal's files: count and fail as their own operations.
    Status save_private_file(const fs::path& p, std::span<const std::byte> data) override;
    Result<std::string> read_private_file(const fs::path& p, std::size_t limit) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_file(const fs::path& p) override;
    Result<std::unique_ptr<InstanceGuard>> lock_private_folder(const fs::path& p) override;

    // Used by the wrapped File and Folder objects.
    std::optional<Error> check(Op op, const fs::path& p);
    Result<std::unique_ptr<File>> wrap_file(const fs::path& p, Result<std::unique_ptr<File>> f);
    Result<std::unique_ptr<Folder>> wrap_folder(Result<std::unique_ptr<Folder>> f);

private:
    struct Rule {
        Op op;
        int nth = 0;  // 0: by path
        std::optional<fs::path> path;
        std::function<std::optional<Error>(const fs::path&)> decide;
        std::optional<Error> error;
    };

    Platform& real_;
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<int> counts_ = std::vector<int>(64, 0);
    std::vector<std::chrono::milliseconds> sleeps_;
    bool real_sleep_ = false;
    bool real_terminate_ = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> env_;
    std::optional<Result<fs::path>> local_app_data_;
    std::optional<Result<fs::path>> temp_folder_;
    std::optional<FileTime> now_;
    std::function<Result<std::vector<std::uint32_t>>(const fs::path&)> pids_;
    std::function<Result<std::vector<std::uint32_t>>(const fs::path&)> using_;
    std::optional<std::map<std::uint32_t, std::string>> names_;
    std::function<Result<CommandOutput>(const std::string&, const std::vector<std::string>&)> run_;
    std::function<Result<VolumeInfo>(const fs::path&)> volume_;
    std::map<fs::path, EntryId> ids_;
    std::optional<bool> others_in_;
    std::map<fs::path, std::pair<std::uint64_t, std::uint64_t>> inodes_;
    std::vector<fs::path> junctions_;
    std::vector<std::vector<std::string>> commands_;
    std::vector<std::uint32_t> terminated_;
};

// Installs a platform for the life of this object.
class ScopedPlatform {
public:
    explicit ScopedPlatform(Platform& p) : previous_(set_platform(&p)) {}
    ~ScopedPlatform() { set_platform(previous_); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    Platform* previous_;
};

}  // namespace qv::test
