// Open files: reading, writing, in-kernel copies, times and modes.

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// Wraps one owned descriptor as a File, and holds the functions that open such descriptors.
// Opening goes through open_file_at, which chooses how links are treated, checks the type on the
// opened descriptor and hands the metadata it read to the new object. Reads, writes and both
// in-kernel copies share the descriptor's single position, so each continues where the last one
// stopped. The in-kernel copies return an empty optional when they cannot serve a pair of files,
// which tells the caller to take another route; a real error comes back inside the optional.
class PosixFile final : public File {
public:
    PosixFile(Fd fd, std::optional<Metadata> opened) : fd_(std::move(fd)), opened_(std::move(opened)) {}

    Result<std::size_t> read(std::span<std::byte> buffer) override {
        for (;;) {
            ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
            // May be fewer bytes than asked for; zero for a non-empty buffer means the end of the
            // file.
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return fail(os_error(errno));
        }
    }

    Status write(std::span<const std::byte> data) override {
        // The kernel may take only part of the data: if 4096 of 10000 bytes were written, the next
        // round offers the remaining 5904. Empty data succeeds without a system call.
        while (!data.empty()) {
            ssize_t n = ::write(fd_.get(), data.data(), data.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(os_error(errno));
            }
            data = data.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }

    std::optional<Result<std::size_t>> copy_to(File& dest, std::size_t max) override {
        auto* other = dynamic_cast<PosixFile*>(&dest);
        if (!other || !kernel_copy_) return std::nullopt;
        for (;;) {
            // Null offsets make the kernel use and advance both files' own positions. It may copy
            // less than max, so the caller repeats until it gets zero.
            ssize_t n = ::copy_file_range(fd_.get(), nullptr, other->fd_.get(), nullptr, max, 0);
            if (n >= 0) return Result<std::size_t>(static_cast<std::size_t>(n));
            int err = errno;
            if (err == EINTR) continue;
            // The kernel refuses between some file systems (ext4 to tmpfs):
            // nothing was copied, so the caller reads and writes instead.
            if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF) {
                // Remembered on the source file, so its later chunks skip a call that was already
                // refused.
                kernel_copy_ = false;
                return std::nullopt;
            }
            return Result<std::size_t>(fail(os_error(err)));
        }
    }

    std::optional<Result<std::size_t>> send_to(File& dest, std::size_t max) override {
        auto* other = dynamic_cast<PosixFile*>(&dest);
        if (!other) return std::nullopt;
        for (;;) {
            ssize_t n = ::sendfile(other->fd_.get(), fd_.get(), nullptr, max);
            if (n >= 0) return Result<std::size_t>(static_cast<std::size_t>(n));
            int err = errno;
            if (err == EINTR) continue;
            // Unlike copy_to, a refusal is not remembered, and the next call tries again.
            if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) return std::nullopt;
            return Result<std::size_t>(fail(os_error(err)));
        }
    }

    Status set_modified(FileTime t) override {
        const auto times = modified_only(t);
        if (::futimens(fd_.get(), times.data()) != 0) return fail(os_error(errno));
        return {};
    }

    Status set_permissions(std::uint32_t mode) override {
        if (::fchmod(fd_.get(), static_cast<mode_t>(mode)) != 0) return fail(os_error(errno));
        return {};
    }

    Status set_times(FileTime accessed, FileTime modified) override {
        const auto times = both_times(accessed, modified);
        if (::futimens(fd_.get(), times.data()) != 0) return fail(os_error(errno));
        return {};
    }

    Status set_owner(Owner owner) override { return set_fd_owner(fd_.get(), owner); }
    Result<std::vector<Attribute>> attributes() override { return fd_attributes(fd_.get()); }
    Status set_attribute(const Attribute& a) override { return set_fd_attribute(fd_.get(), a); }

    // The check made when the file was opened already read these: no second call.
    Result<Metadata> metadata() override {
        if (opened_) return *opened_;
        struct ::stat st{};
        if (::fstat(fd_.get(), &st) != 0) return fail(os_error(errno));
        return metadata_from_stat(st);
    }

    // Finds the next stretch of data at or after `from`, as a start and an exclusive end. With
    // data only in the first 4096 bytes, 0 gives 0 to 4096, and 4096 gives an empty optional. The
    // searches move the descriptor's position, so seek before reading or writing.
    Result<std::optional<DataRange>> next_data(std::uint64_t from) override {
        off_t start = ::lseek(fd_.get(), static_cast<off_t>(from), SEEK_DATA);
        if (start < 0) {
            // ENXIO means no data follows: the rest is a hole, or `from` is at or past the end.
            if (errno == ENXIO) return std::optional<DataRange>();
            return fail(os_error(errno));
        }
        off_t end = ::lseek(fd_.get(), start, SEEK_HOLE);
        if (end < 0) return fail(os_error(errno));
        return std::optional(DataRange{static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end)});
    }

    Status seek(std::uint64_t offset) override {
        if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return fail(os_error(errno));
        return {};
    }

    Status set_length(std::uint64_t length) override {
        // Growing a file adds a hole that reads as zeros; the current position does not move.
        if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) return fail(os_error(errno));
        return {};
    }

private:
    Fd fd_;
    // The state at open time, which metadata() goes on returning after later changes; when empty,
    // each call asks the system.
    std::optional<Metadata> opened_;
    bool kernel_copy_ = true;
};

Error not_a_file(const struct ::stat& st) {
    return Error(S_ISDIR(st.st_mode) ? "a folder stands where a file was listed"
                                     : "not a regular file (a pipe, socket or device)");
}

// One openat2 call that refuses every link and anything outside `dirfd`.
int open_beneath(int dirfd, const fs::path& name, int flags, std::uint32_t mode) {
    struct open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    // openat2 rejects a non-zero mode without O_CREAT, where openat would ignore it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, name.c_str(), &how, sizeof how));
}

// Folder by folder, for paths longer than the system takes in one call (or
// kernels without openat2).
int open_step_by_step(int dirfd, const fs::path& name, int flags, std::uint32_t mode) {
    // Owns the folder reached so far. The next one is opened relative to it before the assignment
    // closes it; the caller's dirfd is only borrowed through `at` and stays open.
    Fd here;
    int at = dirfd;
    const fs::path parent = name.parent_path();
    for (const fs::path& part : parent) {
        auto next = open_folder_fd(at, part);
        if (!next) {
            // The caller takes the reason from errno, as after a plain openat, so the folder's
            // error is put back there.
            errno = next.error().os_code().value_or(EINVAL);
            return -1;
        }
        here = std::move(*next);
        at = here.get();
    }
    // For "a/b/c.txt" the loop has opened a, then b inside it, and only c.txt is left to open
    // here.
    return ::openat(at, name.filename().c_str(), flags | O_NOFOLLOW, static_cast<mode_t>(mode));
}

int open_without_links(int dirfd, const fs::path& name, int flags, std::uint32_t mode) {
    // A single name has no folders on the way that could be links, so O_NOFOLLOW on the last part
    // is enough.
    if (!name.has_parent_path()) return ::openat(dirfd, name.c_str(), flags | O_NOFOLLOW, static_cast<mode_t>(mode));
    int fd = open_beneath(dirfd, name, flags, mode);
    // Other errors, such as ELOOP for a link on the way, are final; only a path too long or a
    // kernel without the call leads to the slower walk.
    if (fd >= 0 || (errno != ENAMETOOLONG && errno != ENOSYS)) return fd;
    return open_step_by_step(dirfd, name, flags, mode);
}

}  // namespace

std::unique_ptr<File> file_from_fd(Fd fd) { return std::make_unique<PosixFile>(std::move(fd), std::nullopt); }

Result<Fd> open_folder_fd(int dirfd, const fs::path& name) {
    // O_DIRECTORY with O_NOFOLLOW makes a link fail here even when it points to a folder.
    Fd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fail(os_error(errno));
    return fd;
}

Result<std::unique_ptr<File>> open_file_at(int dirfd, const fs::path& name, int flags, std::uint32_t mode,
                                           Resolve resolve, bool checked) {
    // Non-blocking: a pipe swapped in after the listing must not hang the open.
    flags |= O_CLOEXEC | O_NONBLOCK;
    Fd fd(resolve == Resolve::no_links ? open_without_links(dirfd, name, flags, mode)
                                       : ::openat(dirfd, name.c_str(), flags, static_cast<mode_t>(mode)));
    if (!fd) return fail(os_error(errno));
    std::optional<Metadata> opened;
    // Without the check nothing is read now, and metadata() calls fstat when asked.
    if (checked) {
        // The type on the handle, not the listing's word for it.
        struct ::stat st{};
        if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
        if (!S_ISREG(st.st_mode)) return fail(not_a_file(st));
        opened = metadata_from_stat(st);
    }
    return std::unique_ptr<File>(std::make_unique<PosixFile>(std::move(fd), std::move(opened)));
}

Result<std::unique_ptr<File>> PosixPlatform::open_read(const fs::path& p) {
    return open_file_at(AT_FDCWD, p, O_RDONLY, 0, Resolve::follow_last);
}

Result<std::unique_ptr<File>> PosixPlatform::create_write(const fs::path& p, std::uint32_t mode) {
    return open_file_at(AT_FDCWD, p, write_flags, mode, Resolve::follow_last);
}

Result<std::unique_ptr<File>> PosixPlatform::open_append(const fs::path& p) {
    // O_APPEND puts each write at the current end of the file, wherever the position was. The mode
    // counts only when the file is created, and the umask still applies.
    Fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd) return fail(os_error(errno));
    return std::unique_ptr<File>(std::make_unique<PosixFile>(std::move(fd), std::nullopt));
}

}  // namespace qv::posix
