/*
 * Sits between code under test and the real platform, so that a test can make chosen file, folder,
 * process and system calls fail and count them afterwards. A typical call goes through check,
 * which raises the count for its Op and searches the rules; an error found there is returned
 * before the real platform is reached. Files and folders that open come back wrapped in FaultFile
 * or FaultFolder, which report to the same FaultPlatform, so rules and counts reach into open
 * handles too. Rules, counts and recordings share one mutex, which is released before the real
 * platform is called.
 */
#include "support/fault_platform.h"

#include <algorithm>
#include <thread>

#include "support/under_wine.h"

namespace qv::test {

// Pairs a class with its system code and text, so sharing_violation gives code 32. A class outside
// the four cases does not keep its own name: it comes back as ErrorClass::other with code 87.
Error windows_error(ErrorClass cls) {
    switch (cls) {
        case ErrorClass::access_denied: return Error::os(5, cls, "Access is denied.");
        case ErrorClass::not_same_device:
            return Error::os(17, cls, "The system cannot move the file to a different disk drive.");
        case ErrorClass::sharing_violation:
            return Error::os(32, cls,
                             "The process cannot access the file because it is being used by another process.");
        case ErrorClass::lock_violation:
            return Error::os(33, cls,
                             "The process cannot access the file because another process has locked a portion of "
                             "the file.");
        default: return Error::os(87, ErrorClass::other, "The parameter is incorrect.");
    }
}

namespace {

// A File whose calls can be made to fail too.
class FaultFile final : public File {
public:
    // Takes over the opened file but only refers to the platform, which must therefore outlive
    // this object.
    FaultFile(FaultPlatform& owner, fs::path path, std::unique_ptr<File> inner)
        : owner_(owner), path_(std::move(path)), inner_(std::move(inner)) {}

    // The check comes before the inner call, so an injected error leaves the buffer and the inner
    // file's position as they were.
    Result<std::size_t> read(std::span<std::byte> b) override {
        if (auto e = owner_.check(Op::file_read, path_)) return fail(*e);
        return inner_->read(b);
    }
    Status write(std::span<const std::byte> d) override {
        if (auto e = owner_.check(Op::file_write, path_)) return fail(*e);
        return inner_->write(d);
    }
    // An empty optional means that no copy took place by this route, which differs from a Result
    // holding an error. The lambda receives the two inner files, since in_kernel has already
    // unwrapped both sides.
    std::optional<Result<std::size_t>> copy_to(File& dest, std::size_t max) override {
        return in_kernel(dest, [max](File& from, File& to) { return from.copy_to(to, max); });
    }
    std::optional<Result<std::size_t>> send_to(File& dest, std::size_t max) override {
        return in_kernel(dest, [max](File& from, File& to) { return from.send_to(to, max); });
    }
    Status set_modified(FileTime t) override {
        if (auto e = owner_.check(Op::file_set_modified, path_)) return fail(*e);
        return inner_->set_modified(t);
    }
    // Goes straight to the inner file: no rule can fail it and no count changes. The same holds
    // for set_owner, attributes, metadata, next_data, seek, set_length and finish_copy here.
    Status set_permissions(std::uint32_t mode) override { return inner_->set_permissions(mode); }
    // Shares its Op with set_modified above, so a rule for the second call is met by one call of
    // each.
    Status set_times(FileTime accessed, FileTime modified) override {
        if (auto e = owner_.check(Op::file_set_modified, path_)) return fail(*e);
        return inner_->set_times(accessed, modified);
    }
    Status set_owner(Owner owner) override { return inner_->set_owner(owner); }
    Result<std::vector<Attribute>> attributes() override { return inner_->attributes(); }
    Status set_attribute(const Attribute& a) override {
        if (auto e = owner_.check(Op::set_attribute, path_)) return fail(*e);
        return inner_->set_attribute(a);
    }
    Result<Metadata> metadata() override { return inner_->metadata(); }
    Result<std::optional<DataRange>> next_data(std::uint64_t from) override { return inner_->next_data(from); }
    Status seek(std::uint64_t offset) override { return inner_->seek(offset); }
    Status set_length(std::uint64_t length) override { return inner_->set_length(length); }
    // The source is unwrapped when it is a FaultFile, so that the inner file meets another inner
    // file and not a test wrapper. Any other File is handed on as it is.
    Status finish_copy(File& source) override {
        auto* other = dynamic_cast<FaultFile*>(&source);
        return inner_->finish_copy(other ? *other->inner_ : source);
    }

private:
    // A copy inside the kernel counts as a read of this file and a write of the other.
    template <class Copy>
    std::optional<Result<std::size_t>> in_kernel(File& dest, Copy copy) {
        // Both ends must be wrapped, because the copy needs the inner file of each. With another
        // kind of destination the answer is empty and nothing has been counted.
        auto* other = dynamic_cast<FaultFile*>(&dest);
        if (!other) return std::nullopt;
        // Both checks run before any byte moves. A fault on the read returns before the write is
        // counted; a fault on the write leaves the read counted.
        if (auto e = owner_.check(Op::file_read, path_)) return Result<std::size_t>(fail(*e));
        if (auto e = owner_.check(Op::file_write, other->path_)) return Result<std::size_t>(fail(*e));
        auto copied = copy(*inner_, *other->inner_);
        // Tests the optional, not the Result inside it: a copy that ran and failed keeps its
        // counts. If the inner file declines, both counts are taken back. With 4 reads and 2
        // writes so far, the checks make them 5 and 3, and this returns them to 4 and 2, so a rule
        // waiting for the fifth read still meets the next one.
        if (!copied) {
            owner_.uncount(Op::file_read);
            owner_.uncount(Op::file_write);
        }
        return copied;
    }

    FaultPlatform& owner_;
    // The path the file was opened by, which rules are compared with. It is not updated if the
    // entry is renamed while the file is open.
    fs::path path_;
    std::unique_ptr<File> inner_;
};

// The Wine that makes junctions keeps a hidden `.REPARSE_POINT` folder beside
// each one, which Windows has not: listings show the folder as Windows would.
template <class Entries>
Result<Entries> as_windows_lists(Result<Entries> listed) {
    // A failed listing has no entries to filter and is passed on with its error. The name must
    // match exactly, and the template serves both entry types because it touches nothing but their
    // name.
    if (listed && under_wine())
        std::erase_if(*listed, [](const auto& e) { return e.name == fs::path(".REPARSE_POINT"); });
    return listed;
}

// A Folder whose calls count and fail as the platform's calls by full path.
class FaultFolder final : public Folder {
public:
    // Needs no path of its own, since path() asks the inner folder. The platform is held by
    // reference and must outlive this object.
    FaultFolder(FaultPlatform& owner, std::unique_ptr<Folder> inner) : owner_(owner), inner_(std::move(inner)) {}

    const fs::path& path() const override { return inner_->path(); }
    Result<std::vector<DirEntry>> list() override {
        if (auto e = owner_.check(Op::list_folder, path())) return fail(*e);
        return as_windows_lists(inner_->list());
    }
    // The name is joined to the folder's path before the check, so a rule for a/b matches whether
    // b is opened by full path or through the open folder a. The file is wrapped with that joined
    // path, so later reads and writes match the same rule paths.
    Result<std::unique_ptr<File>> open_read(const fs::path& name) override {
        if (auto e = owner_.check(Op::open_read, path() / name)) return fail(*e);
        return owner_.wrap_file(path() / name, inner_->open_read(name));
    }
    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t mode) override {
        if (auto e = owner_.check(Op::create_write, path() / name)) return fail(*e);
        return owner_.wrap_file(path() / name, inner_->create_write(name, mode));
    }
    // The child is wrapped again, which keeps a walk down a tree under the rules at each depth.
    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        if (auto e = owner_.check(Op::open_folder, path() / name)) return fail(*e);
        return owner_.wrap_folder(inner_->open_folder(name));
    }

    // Shares its count with list: one call of each makes two list_folder calls.
    Result<std::vector<DirType>> list_types() override {
        if (auto e = owner_.check(Op::list_folder, path())) return fail(*e);
        return as_windows_lists(inner_->list_types());
    }
    // Not counted and not open to faults, unlike read_metadata below, which asks about an entry by
    // name.
    Result<Metadata> metadata() override { return inner_->metadata(); }
    Status set_permissions(std::uint32_t mode) override {
        if (auto e = owner_.check(Op::set_permissions, path())) return fail(*e);
        return inner_->set_permissions(mode);
    }
    Result<Metadata> read_metadata(const fs::path& name) override {
        if (auto e = owner_.check(Op::read_link_metadata, path() / name)) return fail(*e);
        auto meta = inner_->read_metadata(name);
        // Marks are honoured for links alone, so marking the path of a plain folder or file
        // changes nothing here. The flag is only ever raised: a junction the inner folder reports
        // itself stays one.
        if (meta && meta->is_link() && owner_.is_junction(path() / name)) meta->junction = true;
        return meta;
    }
    // Counts as create_write, so a test that fails creation need not know which of the two calls
    // the code chose.
    Result<std::unique_ptr<File>> create_new(const fs::path& name, std::uint32_t mode) override {
        if (auto e = owner_.check(Op::create_write, path() / name)) return fail(*e);
        return owner_.wrap_file(path() / name, inner_->create_new(name, mode));
    }
    Status make_folder(const fs::path& name, std::uint32_t mode) override {
        if (auto e = owner_.check(Op::make_folder, path() / name)) return fail(*e);
        return inner_->make_folder(name, mode);
    }
    Status make_pipe(const fs::path& name, std::uint32_t mode) override {
        if (auto e = owner_.check(Op::make_pipe, path() / name)) return fail(*e);
        return inner_->make_pipe(name, mode);
    }
    Result<fs::path> read_link(const fs::path& name) override {
        if (auto e = owner_.check(Op::read_link, path() / name)) return fail(*e);
        return inner_->read_link(name);
    }
    Status create_symlink(const fs::path& name, const fs::path& target) override {
        if (auto e = owner_.check(Op::create_symlink, path() / name)) return fail(*e);
        return inner_->create_symlink(name, target);
    }
    Status create_junction(const fs::path& name, const fs::path& target) override {
        if (auto e = owner_.check(Op::create_junction, path() / name)) return fail(*e);
        return inner_->create_junction(name, target);
    }
    // Uses the remove_file operation, so a rule for removing the full path also catches removal by
    // name.
    Status remove_entry(const fs::path& name) override {
        if (auto e = owner_.check(Op::remove_file, path() / name)) return fail(*e);
        return inner_->remove_entry(name);
    }
    Status remove_folder(const fs::path& name) override {
        if (auto e = owner_.check(Op::remove_folder, path() / name)) return fail(*e);
        return inner_->remove_folder(name);
    }
    Result<std::unique_ptr<Folder>> open_folder_to_clear(const fs::path& name) override {
        if (auto e = owner_.check(Op::open_folder, path() / name)) return fail(*e);
        return owner_.wrap_folder(inner_->open_folder_to_clear(name));
    }
    Status set_owner(Owner owner) override { return inner_->set_owner(owner); }
    Status set_entry_owner(const fs::path& name, Owner owner) override { return inner_->set_entry_owner(name, owner); }
    // Counts as set_modified, the operation for calls by path. Setting times on an open File is
    // counted apart, as file_set_modified.
    Status set_entry_times(const fs::path& name, FileTime accessed, FileTime modified) override {
        if (auto e = owner_.check(Op::set_modified, path() / name)) return fail(*e);
        return inner_->set_entry_times(name, accessed, modified);
    }
    Result<std::vector<Attribute>> attributes() override { return inner_->attributes(); }
    // The folder's own attribute is checked against the folder's path, an entry's against the
    // joined path. Both raise the same count, together with set_attribute on open files.
    Status set_attribute(const Attribute& a) override {
        if (auto e = owner_.check(Op::set_attribute, path())) return fail(*e);
        return inner_->set_attribute(a);
    }
    Result<std::vector<Attribute>> entry_attributes(const fs::path& name) override {
        return inner_->entry_attributes(name);
    }
    Status set_entry_attribute(const fs::path& name, const Attribute& a) override {
        if (auto e = owner_.check(Op::set_attribute, path() / name)) return fail(*e);
        return inner_->set_entry_attribute(name, a);
    }

private:
    FaultPlatform& owner_;
    std::unique_ptr<Folder> inner_;
};

}  // namespace

// An error passes through unwrapped, so callers can hand over the result of the real call without
// testing it first. On success the wrapper owns the file, and p becomes the path that later rules
// on its reads and writes are compared with.
Result<std::unique_ptr<File>> FaultPlatform::wrap_file(const fs::path& p, Result<std::unique_ptr<File>> f) {
    if (!f) return f;
    return std::unique_ptr<File>(std::make_unique<FaultFile>(*this, p, std::move(*f)));
}

// Takes no path, unlike wrap_file, because a FaultFolder learns its path from the folder inside
// it.
Result<std::unique_ptr<Folder>> FaultPlatform::wrap_folder(Result<std::unique_ptr<Folder>> f) {
    if (!f) return f;
    return std::unique_ptr<Folder>(std::make_unique<FaultFolder>(*this, std::move(*f)));
}

// Stores the absolute count at which to fail. If the operation has run 3 times and nth is 2, the
// rule holds 5: the next call passes, the one after fails, and the sixth passes again. nth must be
// at least 1, because check reads a stored 0 as a rule by path.
void FaultPlatform::fail_nth(Op op, int nth, Error e) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{op, counts_[static_cast<int>(op)] + nth, std::nullopt, {}, std::move(e)});
}

// The 0 marks a rule by path, and an empty path is stored as no path, which check takes to match
// every call. The rule does not wear out: it goes on failing matching calls until clear_faults.
void FaultPlatform::fail_path(Op op, const fs::path& path, Error e) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{op, 0, path.empty() ? std::nullopt : std::optional(path), {}, std::move(e)});
}

// The function may run on whichever thread makes the call, and it runs without the platform's
// lock, so it has to guard any state of its own.
void FaultPlatform::fail_when(Op op, std::function<std::optional<Error>(const fs::path&)> decide) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{op, 0, std::nullopt, std::move(decide), std::nullopt});
}

// Counts are kept, so calls() still tells the whole story and a later fail_nth starts from the
// present count. Files already open are freed of their faults too, as they look the rules up on
// each call.
void FaultPlatform::clear_faults() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

void FaultPlatform::mark_junction(const fs::path& p) {
    std::lock_guard lock(mutex_);
    junctions_.push_back(p);
}

// Compares whole paths as written, without resolving links or relative parts, so the mark must be
// spelled like the folder's path joined with the entry's name.
bool FaultPlatform::is_junction(const fs::path& p) const {
    std::lock_guard lock(mutex_);
    return std::find(junctions_.begin(), junctions_.end(), p) != junctions_.end();
}

// Includes calls that were made to fail, because check counts before it looks at the rules.
int FaultPlatform::calls(Op op) const {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<int>(op)];
}

// Must follow a check of the same operation that raised the count; in_kernel is the caller that
// pairs them.
void FaultPlatform::uncount(Op op) {
    std::lock_guard lock(mutex_);
    --counts_[static_cast<int>(op)];
}

// Returns a copy made under the lock, so a test can go through it while other threads still add
// pauses. commands and terminated do the same.
std::vector<std::chrono::milliseconds> FaultPlatform::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

std::vector<std::vector<std::string>> FaultPlatform::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::uint32_t> FaultPlatform::terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

// The old entry is erased first, so a name has one reply at most and the last one set wins. An
// empty optional is kept as an entry: it makes the variable look unset even where the real
// environment has it.
void FaultPlatform::set_env(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    std::erase_if(env_, [&](const auto& kv) { return kv.first == name; });
    env_.emplace_back(name, std::move(value));
}

// Counts the call, then takes the first rule that applies in the order the rules were added; no
// match gives an empty optional and the call goes ahead. Wrapped files and folders come here as
// well, so counts are per operation across the whole platform.
std::optional<Error> FaultPlatform::check(Op op, const fs::path& p) {
    std::function<std::optional<Error>(const fs::path&)> decide;
    {
        std::lock_guard lock(mutex_);
        // Counting and matching happen under one lock, so two threads cannot both be the nth call.
        // The Op is the index into counts_, which has 64 slots: the enumeration must not outgrow
        // them.
        int n = ++counts_[static_cast<int>(op)];
        for (const Rule& r : rules_) {
            if (r.op != op) continue;
            // A deciding rule ends the search even if it later answers with no error, so rules
            // added after it for the same operation are not consulted. The function is copied out,
            // which keeps it valid if clear_faults runs once the lock is gone.
            if (r.decide) {
                decide = r.decide;
                break;
            }
            // A rule with a number looks at the count and ignores the path. One without a number
            // compares the path, or matches at once if it has none.
            if (r.nth != 0 ? r.nth == n : (!r.path || *r.path == p)) return r.error;
        }
    }
    // Called without the lock: the decision may call back into the platform.
    return decide ? decide(p) : std::nullopt;
}

// Returns from the function that uses it, so it has to stand before any effect on the real system.
// What fail gives converts to Status as well as to each Result type, which lets one macro serve
// them all.
#define QV_CHECK(op, path)                          \
    if (auto injected = check(op, path); injected) \
        return fail(*injected);

// Replaces the device and inode of a successful read and leaves its other fields alone. A failed
// read stays failed, so a report cannot make a missing entry appear. The map is read without the
// lock, hence the need to set reports beforehand.
Result<Metadata> FaultPlatform::with_reported_inode(const fs::path& p, Result<Metadata> meta) const {
    if (auto it = inodes_.find(p); meta && it != inodes_.end()) {
        meta->device = it->second.first;
        meta->inode = it->second.second;
    }
    return meta;
}
Result<Metadata> FaultPlatform::read_metadata(const fs::path& p) {
    QV_CHECK(Op::read_metadata, p);
    return with_reported_inode(p, real_.read_metadata(p));
}
Result<Metadata> FaultPlatform::read_link_metadata(const fs::path& p) {
    QV_CHECK(Op::read_link_metadata, p);
    return with_reported_inode(p, real_.read_link_metadata(p));
}
// Counted as a metadata read: the sweep fails it like one.
Result<EntryId> FaultPlatform::entry_id(const fs::path& p) {
    QV_CHECK(Op::read_link_metadata, p);
    // The made-up identity is given only while the real entry exists; otherwise the real call
    // below supplies the answer or the error. Asking real_ directly keeps this probe out of the
    // counts. The identity is returned whole, with neither the reported inode nor the change to
    // born applied.
    if (auto it = ids_.find(p); it != ids_.end() && real_.read_link_metadata(p)) return it->second;
    auto id = real_.entry_id(p);
    // A reported inode changes two fields, so the identity agrees with what read_metadata gives
    // for the same path.
    if (auto it = inodes_.find(p); id && it != inodes_.end()) {
        id->device = it->second.first;
        id->inode = it->second.second;
    }
    // This Wine reports a folder's last change as its creation time: the
    // identity leaves it out, as on a file system that keeps no birth time.
    if (id && under_wine()) id->born = 0;
    return id;
}
Result<std::vector<DirEntry>> FaultPlatform::list_folder(const fs::path& p) {
    QV_CHECK(Op::list_folder, p);
    return as_windows_lists(real_.list_folder(p));
}
Result<fs::path> FaultPlatform::read_link(const fs::path& p) {
    QV_CHECK(Op::read_link, p);
    return real_.read_link(p);
}
Status FaultPlatform::rename_entry(const fs::path& from, const fs::path& to) {
    // Rules see the source path; the destination is not compared.
    QV_CHECK(Op::rename_entry, from);
    return real_.rename_entry(from, to);
}
// Faults and counts as a rename: a case that fails the backup's rename fails this one.
Status FaultPlatform::rename_away(const fs::path& from, const fs::path& to) {
    QV_CHECK(Op::rename_entry, from);
    return real_.rename_away(from, to);
}
Status FaultPlatform::replace_file(const fs::path& from, const fs::path& to) {
    // Here the destination is what a rule matches, unlike in the two renames above.
    QV_CHECK(Op::replace_file, to);
    return real_.replace_file(from, to);
}
Status FaultPlatform::make_folder_tree(const fs::path& p) {
    QV_CHECK(Op::make_folder_tree, p);
    return real_.make_folder_tree(p);
}
Status FaultPlatform::make_folder(const fs::path& p, std::uint32_t mode) {
    QV_CHECK(Op::make_folder, p);
    return real_.make_folder(p, mode);
}
Status FaultPlatform::set_permissions(const fs::path& p, std::uint32_t mode) {
    QV_CHECK(Op::set_permissions, p);
    return real_.set_permissions(p, mode);
}
Status FaultPlatform::delete_tree(const fs::path& p) {
    QV_CHECK(Op::delete_tree, p);
    return real_.delete_tree(p);
}
Status FaultPlatform::remove_link(const fs::path& p) {
    QV_CHECK(Op::remove_link, p);
    return real_.remove_link(p);
}
Status FaultPlatform::remove_file(const fs::path& p) {
    QV_CHECK(Op::remove_file, p);
    return real_.remove_file(p);
}
Status FaultPlatform::remove_folder(const fs::path& p) {
    QV_CHECK(Op::remove_folder, p);
    return real_.remove_folder(p);
}
Status FaultPlatform::create_symlink(const fs::path& link, const fs::path& target) {
    QV_CHECK(Op::create_symlink, link);
    return real_.create_symlink(link, target);
}
Result<std::unique_ptr<File>> FaultPlatform::open_read(const fs::path& p) {
    QV_CHECK(Op::open_read, p);
    return wrap_file(p, real_.open_read(p));
}
Result<std::unique_ptr<File>> FaultPlatform::create_write(const fs::path& p, std::uint32_t mode) {
    QV_CHECK(Op::create_write, p);
    return wrap_file(p, real_.create_write(p, mode));
}
Result<std::unique_ptr<File>> FaultPlatform::open_append(const fs::path& p) {
    QV_CHECK(Op::open_append, p);
    return wrap_file(p, real_.open_append(p));
}
Status FaultPlatform::set_modified(const fs::path& p, FileTime t) {
    QV_CHECK(Op::set_modified, p);
    return real_.set_modified(p, t);
}
Status FaultPlatform::set_entry_modified(const fs::path& p, FileTime t) {
    QV_CHECK(Op::set_modified, p);
    return real_.set_entry_modified(p, t);
}
Status FaultPlatform::set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) {
    QV_CHECK(Op::set_modified, p);
    return real_.set_entry_times(p, accessed, modified);
}
Status FaultPlatform::make_hard_link(const fs::path& existing, const fs::path& link) {
    // The new link's path is checked, so a rule on the existing file's path does not apply.
    QV_CHECK(Op::make_hard_link, link);
    return real_.make_hard_link(existing, link);
}
Result<std::unique_ptr<Folder>> FaultPlatform::open_folder(const fs::path& p) {
    QV_CHECK(Op::open_folder, p);
    return wrap_folder(real_.open_folder(p));
}
Status FaultPlatform::flush_file_system(const fs::path& p) {
    QV_CHECK(Op::flush_file_system, p);
    return real_.flush_file_system(p);
}
Result<std::vector<fs::path>> FaultPlatform::mounts_within(const fs::path& p) {
    QV_CHECK(Op::mounts_within, p);
    return real_.mounts_within(p);
}
Result<fs::path> FaultPlatform::temp_folder() {
    // There is no path to compare, so a rule with a path cannot match; one by number, for every
    // call or by decision can. The fault comes before the reply set by the test, and that reply
    // may itself hold an error.
    QV_CHECK(Op::temp_folder, {});
    if (temp_folder_) return *temp_folder_;
    return real_.temp_folder();
}
Result<fs::path> FaultPlatform::local_app_data() {
    QV_CHECK(Op::local_app_data, {});
    if (local_app_data_) return *local_app_data_;
    return real_.local_app_data();
}
// Neither counted nor open to faults. The test's reply wins even if it is an empty optional; the
// real environment is asked only for names that were not set.
std::optional<std::string> FaultPlatform::env(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& [k, v] : env_)
            if (k == name) return v;
    }
    return real_.env(name);
}
// A time set by the test stands still until it is set again. Recorded pauses move neither this
// clock nor the monotonic one, which stays real.
FileTime FaultPlatform::system_now() { return now_ ? *now_ : real_.system_now(); }
std::chrono::steady_clock::time_point FaultPlatform::monotonic_now() { return real_.monotonic_now(); }
void FaultPlatform::sleep(std::chrono::milliseconds d) {
    {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(d);
    }
    // The lock is already released, or other threads' calls would stall for the whole pause.
    // Without real waiting the thread still yields, giving others a chance to run when the caller
    // polls in a loop.
    if (real_sleep_) real_.sleep(d);
    else std::this_thread::yield();
}
Result<std::vector<std::uint32_t>> FaultPlatform::pids_holding(const fs::path& file) {
    // The fault is tried first, then the test's own answer, then the real system; pids_using keeps
    // the same order.
    QV_CHECK(Op::pids_holding, file);
    if (pids_) return pids_(file);
    return real_.pids_holding(file);
}
Result<std::vector<std::uint32_t>> FaultPlatform::pids_using(const fs::path& folder) {
    QV_CHECK(Op::pids_using, folder);
    if (using_) return using_(folder);
    return real_.pids_using(folder);
}
// Folder by folder, as a system without one pass answers: each call then
// counts, fails or is made up like any other pids_using.
Result<std::vector<std::vector<std::uint32_t>>> FaultPlatform::pids_using_each(const std::vector<fs::path>& folders) {
    // The qualified name runs the base class's body on this object instead of going to real_.
    return Platform::pids_using_each(folders);
}
std::optional<std::string> FaultPlatform::process_name(std::uint32_t pid) {
    // Once names are set the real system is not asked, so an empty map leaves every process
    // without a name.
    if (!names_) return real_.process_name(pid);
    auto it = names_->find(pid);
    if (it == names_->end()) return std::nullopt;
    return it->second;
}
// The pid is not passed to the check, so a rule cannot single out a process and a deciding
// function gets an empty path. A pid is recorded only after the check, so terminated() leaves out
// injected failures. By default the call then reports success and ends nothing.
Status FaultPlatform::terminate_process(std::uint32_t pid) {
    QV_CHECK(Op::terminate_process, {});
    {
        std::lock_guard lock(mutex_);
        terminated_.push_back(pid);
    }
    if (real_terminate_) return real_.terminate_process(pid);
    return {};
}
Status FaultPlatform::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    QV_CHECK(Op::spawn_detached, program);
    {
        std::lock_guard lock(mutex_);
        // Puts the program in front of its arguments: p with a and b is recorded as p, a, b. This
        // happens before the real call, so a command that fails to start is in the list too.
        commands_.push_back(args);
        commands_.back().insert(commands_.back().begin(), program);
    }
    return real_.spawn_detached(program, args);
}
// A link made through cmd counts twice, as run_captured and as create_symlink, with args[4], the
// link, as the path of the second. A fault on run_captured returns an error and records nothing. A
// fault on create_symlink comes after the recording and gives a successful Result with exit code 1
// and the message in err, so the caller must look at the exit code.
Result<CommandOutput> FaultPlatform::run_captured(const std::string& program, const std::vector<std::string>& args) {
    QV_CHECK(Op::run_captured, program);
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(args);
        commands_.back().insert(commands_.back().begin(), program);
    }
    // Windows makes the link with `cmd /D /C mklink /J LINK TARGET`: a fault
    // set on create_symlink fails it as the command processor would.
    if (program == "cmd" && args.size() == 6 && args[2] == "mklink")
        if (auto injected = check(Op::create_symlink, fs::path(args[4])))
            return CommandOutput{.exit_code = 1, .out = {}, .err = injected->message()};
    // The test's own runner is asked after both faults, so it does not see a command that was made
    // to fail.
    if (run_) return run_(program, args);
    return real_.run_captured(program, args);
}
Result<std::unique_ptr<InstanceGuard>> FaultPlatform::claim_single_instance(const std::string& name) {
    // The name takes the place of a path, so fail_path can pick out one instance name.
    QV_CHECK(Op::claim_single_instance, name);
    return real_.claim_single_instance(name);
}

// The program's own files.
Result<std::unique_ptr<File>> FaultPlatform::open_append_private(const fs::path& p) {
    QV_CHECK(Op::open_append, p);
    return wrap_file(p, real_.open_append_private(p));
}

// The journal's files.
Status FaultPlatform::save_private_file(const fs::path& p, std::span<const std::byte> data) {
    QV_CHECK(Op::save_private_file, p);
    return real_.save_private_file(p, data);
}
Result<std::string> FaultPlatform::read_private_file(const fs::path& p, std::size_t limit) {
    QV_CHECK(Op::read_private_file, p);
    return real_.read_private_file(p, limit);
}
Result<std::unique_ptr<InstanceGuard>> FaultPlatform::lock_private_file(const fs::path& p) {
    // The guard comes back unwrapped, as for the folder lock and the single instance: taking a
    // lock is counted, letting it go is not.
    QV_CHECK(Op::lock_private_file, p);
    return real_.lock_private_file(p);
}
Result<std::unique_ptr<InstanceGuard>> FaultPlatform::lock_private_folder(const fs::path& p) {
    QV_CHECK(Op::lock_private_folder, p);
    return real_.lock_private_folder(p);
}

#undef QV_CHECK

}  // namespace qv::test
