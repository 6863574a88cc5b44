// Open folders: entries opened by name relative to a folder descriptor, so
// the folder's own path is resolved once rather than once per entry.

#include <fcntl.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

class PosixFolder final : public Folder {
public:
    PosixFolder(Fd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    Result<std::vector<DirEntry>> list() override {
        // A fresh descriptor of its own: a listing's read position is not shared.
        int fd = ::openat(fd_.get(), ".", folder_flags);
        if (fd < 0) return fail(os_error(errno));
        return list_dir_fd(fd);
    }

    Result<std::unique_ptr<File>> open_read(const fs::path& name) override {
        return open_file_at(fd_.get(), name, O_RDONLY, 0);
    }

    Result<std::unique_ptr<File>> create_write(const fs::path& name, std::uint32_t mode) override {
        return open_file_at(fd_.get(), name, write_flags, mode);
    }

    Result<std::unique_ptr<Folder>> open_folder(const fs::path& name) override {
        return open_folder_at(fd_.get(), name, path_ / name, O_NOFOLLOW);
    }

    static Result<std::unique_ptr<Folder>> open_folder_at(int dirfd, const fs::path& name, fs::path path,
                                                          int extra_flags) {
        Fd fd(::openat(dirfd, name.c_str(), folder_flags | extra_flags));
        if (!fd) return fail(os_error(errno));
        return std::unique_ptr<Folder>(std::make_unique<PosixFolder>(std::move(fd), std::move(path)));
    }

private:
    Fd fd_;
    fs::path path_;
};

}  // namespace

Result<std::unique_ptr<Folder>> PosixPlatform::open_folder(const fs::path& p) {
    return PosixFolder::open_folder_at(AT_FDCWD, p, p, 0);
}

}  // namespace qv::posix
