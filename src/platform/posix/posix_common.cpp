// Shared by the Linux implementation: errno as errors, owned descriptors,
// stat results as metadata, time pairs.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

// Failures in the platform code come together here: os_error pairs the raw errno with the class
// picked by classify and the system's own text, so a caller can branch on the class and still test
// the number. The stat and time helpers convert between kernel structures and the program's own
// types. The umask is read once and cached, and the two make_owner_writable functions add owner
// rights to existing mode bits, one through an open descriptor and one by name.
ErrorClass classify(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EISDIR:  // opening a folder as a file: Windows says access denied
            return ErrorClass::access_denied;
        case EXDEV: return ErrorClass::not_same_device;
        case EBUSY:
        case ETXTBSY: return ErrorClass::sharing_violation;
        case EAGAIN:
        case EDEADLK: return ErrorClass::lock_violation;
        case ENOENT: return ErrorClass::not_found;
        case ENOSPC:
        case EDQUOT: return ErrorClass::no_space;
        default: return ErrorClass::other;
    }
}

Error os_error(int err) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return Error::os(err, classify(err), text);
}

Fd& Fd::operator=(Fd&& o) noexcept {
    // Without this check a self-move would close the very descriptor the object goes on holding.
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

std::array<struct ::timespec, 2> modified_only(FileTime t) {
    std::array<struct ::timespec, 2> times{};
    // UTIME_OMIT makes the kernel leave the access time alone and ignore its seconds field.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(t.seconds);
    times[1].tv_nsec = static_cast<long>(t.nanoseconds);
    return times;
}

Metadata metadata_from_stat(const struct ::stat& st) {
    Metadata m;
    if (S_ISLNK(st.st_mode)) m.type = EntryType::link;
    else if (S_ISDIR(st.st_mode)) m.type = EntryType::directory;
    else if (S_ISREG(st.st_mode)) m.type = EntryType::file;
    else if (S_ISFIFO(st.st_mode)) m.type = EntryType::pipe;
    else m.type = EntryType::other;
    m.length = static_cast<std::uint64_t>(st.st_size);
    m.modified = FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
    m.permissions = st.st_mode & 07777;
    m.device = st.st_dev;
    m.inode = st.st_ino;
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can therefore show less here than in length.
    m.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    m.accessed = FileTime{static_cast<std::int64_t>(st.st_atim.tv_sec), static_cast<std::uint32_t>(st.st_atim.tv_nsec)};
    m.owner = st.st_uid;
    m.group = st.st_gid;
    m.links = st.st_nlink;
    return m;
}

namespace {

constexpr mode_t owner_all = S_IRWXU;

// From /proc, which reads it without changing it; the umask call itself would
// open a window in which another thread creates files with no mask at all.
std::optional<mode_t> umask_from_proc() {
    FILE* f = std::fopen("/proc/self/status", "re");
    if (!f) return std::nullopt;
    char line[256];
    std::optional<mode_t> found;
    while (std::fgets(line, sizeof line, f)) {
        unsigned value = 0;
        // The value is octal: "0022" is read as 022, which is 18 in decimal.
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            found = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(f);
    return found;
}

}  // namespace

mode_t process_umask() {
    // Initialised once, even with several threads calling; a umask changed later is not noticed.
    static const mode_t mask = [] {
        if (auto m = umask_from_proc()) return *m;
        // The call returns the old mask only by setting a new one, so the old one goes straight
        // back.
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

Status make_owner_writable(int fd) {
    struct ::stat st{};
    if (::fstat(fd, &st) != 0) return fail(os_error(errno));
    // A folder of another owner is left as it is and still counts as success.
    if ((st.st_mode & owner_all) == owner_all || st.st_uid != ::geteuid()) return {};
    // Only the owner's bits are added: 0555 becomes 0755.
    if (::fchmod(fd, (st.st_mode & 07777) | owner_all) != 0) return fail(os_error(errno));
    return {};
}

Status make_owner_writable_at(int dirfd, const char* name) {
    struct ::stat st{};
    if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_error(errno));
    // Checked without following links, so a link to a folder ends in ENOTDIR too.
    if (!S_ISDIR(st.st_mode)) return fail(os_error(ENOTDIR));
    if (::fchmodat(dirfd, name, (st.st_mode & 07777) | owner_all, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(os_error(errno));
    return {};
}

}  // namespace qv::posix
