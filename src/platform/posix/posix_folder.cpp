// Open folders: entries opened by name relative to a folder descriptor, so
// the folder's own path is resolved once rather than once per entry, and a
// tree can be walked deeper than any path the system takes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

Status ok_or_errno(int rc) {
    if (rc == 0) return {};
    return fail(os_error(errno));
}

// The umask may have taken bits away from a new entry; the caller asked for these.
Status give_mode_at(int dirfd, const fs::path& name, std::uint32_t mode) {
    if ((static_cast<mode_t>(mode) & process_umask()) == 0) return {};
    return ok_or_errno(::fchmodat(dirfd, name.c_str(), static_cast<mode_t>(mode), AT_SYMLINK_NOFOLLOW));
}

// `base / name` as a path joins them, without making the path object.
std::string joined(const std::string& base, const std::string& name) {
    if (base.empty() || name.starts_with('/')) return name;
    std::string out;
    out.reserve(base.size() + 1 + name.size());
    out += base;
    if (!base.ends_with('/')) out += '/';
    out += name;
    return out;
}

class PosixFolder final : public Folder {
public:
    PosixFolder(Fd fd, std::string path) : fd_(std::move(fd)), native_(std::move(path)) {}

    // Made on first use: a walk opens every folder but names few of them, and
    // a path object splits and allocates each of its parts.
    const fs::path& path() const override {
        std::call_once(named_, [this] { path_ = fs::path(native_); });
        return path_;
    }

    Result<std::vector<DirEntry>> list() override { return listed(list_dir_at); }

    Result<std::vector<DirType>> list_types() override { return listed(list_types_at); }

    Status each_sized(const SizedVisit& each) override {
        return listed([&](int fd) { return each_sized_at(fd, each); });
    }

    Result<std::unique_ptr<File>> open_read(const fs::path& name) override {
        return open_file_at(fd_.get(), name, O_RDONLY, 0, Resolve::no_links);
    }

    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t mode) override {
        return open_file_at(fd_.get(), name, write_flags, mode, Resolve::no_links);
    }

    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        return open_folder_at(fd_.get(), name, joined(native_, name.native()), O_NOFOLLOW);
    }

    Result<Metadata> metadata() override {
        struct ::stat st{};
        if (::fstat(fd_.get(), &st) != 0) return fail(os_error(errno));
        return metadata_from_stat(st);
    }

    Status set_permissions(std::uint32_t mode) override {
        return ok_or_errno(::fchmod(fd_.get(), static_cast<mode_t>(mode)));
    }

    Status set_owner(Owner owner) override { return set_fd_owner(fd_.get(), owner); }
    Status set_entry_owner(const fs::path& name, Owner owner) override {
        return set_entry_owner_at(fd_.get(), name, owner);
    }
    Status set_entry_times(const fs::path& name, FileTime accessed, FileTime modified) override {
        const auto times = both_times(accessed, modified);
        return ok_or_errno(::utimensat(fd_.get(), name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW));
    }
    Result<std::vector<Attribute>> attributes() override { return fd_attributes(fd_.get()); }
    Status set_attribute(const Attribute& a) override { return set_fd_attribute(fd_.get(), a); }
    Result<std::vector<Attribute>> entry_attributes(const fs::path& name) override {
        return entry_attributes_at(fd_.get(), name);
    }
    Status set_entry_attribute(const fs::path& name, const Attribute& a) override {
        return set_entry_attribute_at(fd_.get(), name, a);
    }

    Result<Metadata> read_metadata(const fs::path& name) override {
        struct ::stat st{};
        if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_error(errno));
        return metadata_from_stat(st);
    }

    Result<std::unique_ptr<File>> create_new(const fs::path& name, std::uint32_t mode) override {
        // A new file is what O_EXCL made: no type check, and its mode is final
        // unless the umask took bits away.
        auto file = open_file_at(fd_.get(), name, O_WRONLY | O_CREAT | O_EXCL, mode, Resolve::no_links, false);
        if (file && (static_cast<mode_t>(mode) & process_umask()) != 0) {
            QV_TRY((*file)->set_permissions(mode));
        }
        return file;
    }

    Status make_folder(const fs::path& name, std::uint32_t mode) override {
        if (::mkdirat(fd_.get(), name.c_str(), static_cast<mode_t>(mode)) != 0) return fail(os_error(errno));
        return give_mode_at(fd_.get(), name, mode);
    }

    Status make_pipe(const fs::path& name, std::uint32_t mode) override {
        if (::mkfifoat(fd_.get(), name.c_str(), static_cast<mode_t>(mode)) != 0) return fail(os_error(errno));
        return give_mode_at(fd_.get(), name, mode);
    }

    Result<fs::path> read_link(const fs::path& name) override {
        std::string buf(256, '\0');
        for (;;) {
            ssize_t n = ::readlinkat(fd_.get(), name.c_str(), buf.data(), buf.size());
            if (n < 0) return fail(os_error(errno));
            if (static_cast<std::size_t>(n) < buf.size()) {
                buf.resize(static_cast<std::size_t>(n));
                return fs::path(buf);
            }
            buf.resize(buf.size() * 2);
        }
    }

    // No junctions here: the link the relocation itself leaves.
    Status create_junction(const fs::path& name, const fs::path& target) override {
        return create_symlink(name, target);
    }

    Status create_symlink(const fs::path& name, const fs::path& target) override {
        return ok_or_errno(::symlinkat(target.c_str(), fd_.get(), name.c_str()));
    }

    Status remove_entry(const fs::path& name) override { return ok_or_errno(::unlinkat(fd_.get(), name.c_str(), 0)); }

    Status remove_folder(const fs::path& name) override {
        return ok_or_errno(::unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR));
    }

    Result<std::unique_ptr<Folder>> open_folder_to_clear(const fs::path& name) override {
        auto opened = open_folder(name);
        // A folder without read or search rights for its owner opens once they are given.
        if (!opened && opened.error().os_code() == EACCES) {
            QV_TRY(make_owner_writable_at(fd_.get(), name.c_str()));
            opened = open_folder(name);
        }
        if (!opened) return opened;
        auto& folder = static_cast<PosixFolder&>(**opened);
        // A file system mounted here is not part of the tree: its rights stay as they are.
        struct ::stat parent{};
        struct ::stat child{};
        if (::fstat(fd_.get(), &parent) != 0 || ::fstat(folder.fd_.get(), &child) != 0) return fail(os_error(errno));
        if (parent.st_dev != child.st_dev) return fail(os_error(EXDEV));
        QV_TRY(make_owner_writable(folder.fd_.get()));
        return opened;
    }

    static Result<std::unique_ptr<Folder>> open_folder_at(int dirfd, const fs::path& name, std::string path,
                                                          int extra_flags) {
        Fd fd(::openat(dirfd, name.c_str(), folder_flags | extra_flags));
        if (!fd) return fail(os_error(errno));
        return std::unique_ptr<Folder>(std::make_unique<PosixFolder>(std::move(fd), std::move(path)));
    }

private:
    // A listing reads through the folder's own descriptor: a walk lists most
    // folders once, and a second descriptor would cost an open and a close
    // per folder. The lock keeps two listings of this folder apart; any
    // listing after the first rewinds the descriptor.
    template <class ListAt>
    auto listed(ListAt list_at) -> decltype(list_at(0)) {
        std::lock_guard lock(listing_);
        if (std::exchange(listed_, true) && ::lseek(fd_.get(), 0, SEEK_SET) != 0) return fail(os_error(errno));
        return list_at(fd_.get());
    }

    Fd fd_;
    std::string native_;
    mutable std::once_flag named_;
    mutable fs::path path_;
    std::mutex listing_;
    bool listed_ = false;
};

}  // namespace

Result<std::unique_ptr<Folder>> PosixPlatform::open_folder(const fs::path& p) {
    return PosixFolder::open_folder_at(AT_FDCWD, p, p.native(), 0);
}

}  // namespace qv::posix
