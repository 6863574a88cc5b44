// Open files: reading, writing, in-kernel copies, times and modes.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

class PosixFile final : public File {
public:
    explicit PosixFile(Fd fd) : fd_(std::move(fd)) {}

    Result<std::size_t> read(std::span<std::byte> buffer) override {
        for (;;) {
            ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return fail(os_error(errno));
        }
    }

    Status write(std::span<const std::byte> data) override {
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
            ssize_t n = ::copy_file_range(fd_.get(), nullptr, other->fd_.get(), nullptr, max, 0);
            if (n >= 0) return Result<std::size_t>(static_cast<std::size_t>(n));
            int err = errno;
            if (err == EINTR) continue;
            // The kernel refuses between some file systems (ext4 to tmpfs):
            // nothing was copied, so the caller reads and writes instead.
            if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF) {
                kernel_copy_ = false;
                return std::nullopt;
            }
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

private:
    Fd fd_;
    bool kernel_copy_ = true;
};

}  // namespace

std::unique_ptr<File> file_from_fd(Fd fd) { return std::make_unique<PosixFile>(std::move(fd)); }

Result<std::unique_ptr<File>> open_file_at(int dirfd, const fs::path& name, int flags, std::uint32_t mode) {
    int fd = ::openat(dirfd, name.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return fail(os_error(errno));
    return file_from_fd(Fd(fd));
}

Result<std::unique_ptr<File>> PosixPlatform::open_read(const fs::path& p) {
    return open_file_at(AT_FDCWD, p, O_RDONLY, 0);
}

Result<std::unique_ptr<File>> PosixPlatform::create_write(const fs::path& p, std::uint32_t mode) {
    return open_file_at(AT_FDCWD, p, write_flags, mode);
}

Result<std::unique_ptr<File>> PosixPlatform::open_append(const fs::path& p) {
    return open_file_at(AT_FDCWD, p, O_WRONLY | O_CREAT | O_APPEND, 0644);
}

}  // namespace qv::posix
