// Files the program keeps for itself in places others may reach first:
// opened without following a link or waiting on a pipe, and used only when
// what stands there is a plain file.

#include <fcntl.h>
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

}  // namespace qv::posix
