// The single-instance claim: an flock on one file in /tmp that every user
// opens. Anyone can put something at that name first, so the file is taken
// only as what it must be: a regular file with one name, never a link.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// Never through a link; a pipe or device in its place must not block the start.
constexpr int lock_open_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class FlockGuard final : public InstanceGuard {
public:
    explicit FlockGuard(Fd fd) : fd_(std::move(fd)) {}

private:
    Fd fd_;  // closing it gives the lock up
};

Error unusable(const fs::path& p, const std::string& why) { return Error(p.string() + ": " + why); }

Error open_error(const fs::path& p, int err) {
    if (err == ELOOP) return unusable(p, "a symbolic link stands at the lock file's place");
    const Error os = os_error(err);
    return os.wrap(p.string() + ": " + os.message());
}

// An existing lock file as it is: other users' copies made it, and a user
// who may not write it can still lock it read-only.
Result<Fd> open_existing(const fs::path& p) {
    Fd fd(::open(p.c_str(), O_RDWR | lock_open_flags));
    if (!fd && (errno == EACCES || errno == EISDIR)) fd = Fd(::open(p.c_str(), O_RDONLY | lock_open_flags));
    if (!fd) return fail(open_error(p, errno));
    return fd;
}

// Only a file this call created gets its mode set: open for every user, so
// the umask cannot lock the next user out. Whatever else has the name (a
// hard link to someone's file) keeps its mode.
Result<Fd> open_lock_file(const fs::path& p) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Fd created(::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | lock_open_flags, 0666));
        if (created) {
            if (::fchmod(created.get(), 0666) != 0) return fail(open_error(p, errno));
            return created;
        }
        if (errno != EEXIST) return fail(open_error(p, errno));
        auto existing = open_existing(p);
        // Removed between the two opens: create it again.
        if (existing || existing.error().innermost().os_code() != ENOENT) return existing;
    }
    return fail(open_error(p, ENOENT));
}

Status check_lock_file(const Fd& fd, const fs::path& p) {
    struct ::stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(open_error(p, errno));
    if (!S_ISREG(st.st_mode)) return fail(unusable(p, "not a regular file"));
    if (st.st_nlink != 1) return fail(unusable(p, "the file has another name (a hard link)"));
    return {};
}

}  // namespace

fs::path instance_lock_path(const std::string& name) { return fs::path("/tmp") / (name + ".lock"); }

Result<std::unique_ptr<InstanceGuard>> claim_lock_file(const fs::path& p) {
    auto fd = open_lock_file(p);
    QV_TRY(fd);
    QV_TRY(check_lock_file(*fd, p));
    if (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return std::unique_ptr<InstanceGuard>();
        return fail(open_error(p, errno));
    }
    return std::unique_ptr<InstanceGuard>(std::make_unique<FlockGuard>(std::move(*fd)));
}

Result<std::unique_ptr<InstanceGuard>> PosixPlatform::claim_single_instance(const std::string& name) {
    return claim_lock_file(instance_lock_path(name));
}

}  // namespace qv::posix
