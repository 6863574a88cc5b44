// Files the program keeps for itself in places others may reach first:
// opened without following a link or waiting on a pipe, and used only when
// what stands there is a plain file.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

Result<std::unique_ptr<File>> PosixPlatform::open_append_private(const fs::path& p) {
    Fd fd(::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error(errno));
    struct ::stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    // Someone else's file there would let them read what we write.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
        return fail(Error("not a plain file of this user: " + p.string()));
    // An earlier version left it readable to all; it lists the user's folders.
    if ((st.st_mode & 077) != 0) (void)::fchmod(fd.get(), st.st_mode & 0700);
    return file_from_fd(std::move(fd));
}


namespace {

class HeldLock final : public InstanceGuard {
public:
    explicit HeldLock(Fd fd) : fd_(std::move(fd)) {}

private:
    Fd fd_;  // closing it gives the lock up
};

}  // namespace

Result<std::unique_ptr<InstanceGuard>> PosixPlatform::lock_private_file(const fs::path& p) {
    Fd fd(::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error(errno));
    struct ::stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    // Another user's file there could be held by them to stop every move.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
        return fail(Error("not a plain file of this user: " + p.string()));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::unique_ptr<InstanceGuard>();
        return fail(os_error(errno));
    }
    return std::unique_ptr<InstanceGuard>(std::make_unique<HeldLock>(std::move(fd)));
}

Result<std::unique_ptr<InstanceGuard>> PosixPlatform::lock_private_folder(const fs::path& p) {
    // A folder put in its place between the open and the lock would leave this
    // lock on one nobody else opens: retried on the folder that stands there.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Fd fd(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (!fd) return fail(os_error(errno));
        struct ::stat st{};
        if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
        if (st.st_uid != ::geteuid()) return fail(Error("not a folder of this user: " + p.string()));
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return std::unique_ptr<InstanceGuard>();
            return fail(os_error(errno));
        }
        struct ::stat now{};
        if (::lstat(p.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
            return std::unique_ptr<InstanceGuard>(std::make_unique<HeldLock>(std::move(fd)));
    }
    return fail(Error("the folder keeps being replaced: " + p.string()));
}

}  // namespace qv::posix

namespace qv::posix {

namespace {

Status write_all(int fd, std::span<const std::byte> data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return fail(os_error(errno));
        data = data.subspan(static_cast<std::size_t>(put));
    }
    return {};
}

Status sync_folder_of(const fs::path& p) {
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return fail(os_error(errno));
    if (::fsync(dir.get()) != 0) return fail(os_error(errno));
    return {};
}

}  // namespace

Status PosixPlatform::save_private_file(const fs::path& p, std::span<const std::byte> data) {
    fs::path temp = p;
    temp += ".tmp";
    // Whatever stands at the temporary name (a leftover, or a link someone put
    // there) goes as an entry; the new file is then made fresh, never opened through it.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return fail(os_error(errno));
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error(errno));
    Status done = write_all(fd.get(), data);
    if (done && ::fsync(fd.get()) != 0) done = fail(os_error(errno));
    if (done && ::rename(temp.c_str(), p.c_str()) != 0) done = fail(os_error(errno));
    if (!done) {
        (void)::unlink(temp.c_str());
        return done;
    }
    return sync_folder_of(p);
}

Result<std::string> PosixPlatform::read_private_file(const fs::path& p, std::size_t limit) {
    Fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fail(os_error(errno));
    struct ::stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
        return fail(Error("not a plain file of this user: " + p.string()));
    if (static_cast<std::uint64_t>(st.st_size) > limit) return fail(Error("file too large: " + p.string()));
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(os_error(errno));
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    return text;
}

}  // namespace qv::posix
