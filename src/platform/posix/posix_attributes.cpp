// Extended attributes (ACLs among them) and owners, on open descriptors and
// on entries by name in an open folder.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// Most files have no attributes or a few short ones: one call with this
// buffer answers, and only a longer list asks for its size first.
constexpr std::size_t first_list_size = 1024;

template <class List>
Result<std::string> attribute_names(List list) {
    std::string names(first_list_size, '\0');
    for (;;) {
        ssize_t n = list(names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return names;
        }
        if (errno == ENOTSUP) return std::string();  // the file system keeps none
        if (errno != ERANGE) return fail(os_error(errno));
        n = list(nullptr, 0);
        if (n < 0) return fail(os_error(errno));
        names.assign(static_cast<std::size_t>(n) + 1, '\0');
    }
}

template <class Get>
Result<std::string> attribute_value(Get get, const char* name) {
    std::string value(256, '\0');
    for (;;) {
        ssize_t n = get(name, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return value;
        }
        if (errno != ERANGE) return fail(os_error(errno));
        n = get(name, nullptr, 0);
        if (n < 0) return fail(os_error(errno));
        value.assign(static_cast<std::size_t>(n) + 1, '\0');
    }
}

template <class List, class Get>
Result<std::vector<Attribute>> read_all(List list, Get get) {
    auto names = attribute_names(list);
    QV_TRY(names);
    std::vector<Attribute> out;
    for (std::size_t at = 0; at < names->size();) {
        const std::string name(names->c_str() + at);
        at += name.size() + 1;
        if (name.empty()) continue;
        auto value = attribute_value(get, name.c_str());
        // Removed since it was listed: nothing to carry over.
        if (!value && value.error().os_code() == ENODATA) continue;
        QV_TRY(value);
        out.push_back({name, std::move(*value)});
    }
    return out;
}

Status ok_or_errno(int rc) {
    if (rc == 0) return {};
    return fail(os_error(errno));
}

// A name in the open folder as a path the l*xattr calls take, at any depth.
std::string in_folder(int dirfd, const fs::path& name) {
    return "/proc/self/fd/" + std::to_string(dirfd) + "/" + name.native();
}

}  // namespace

Result<std::vector<Attribute>> fd_attributes(int fd) {
    return read_all([fd](char* b, std::size_t n) { return ::flistxattr(fd, b, n); },
                    [fd](const char* name, void* b, std::size_t n) { return ::fgetxattr(fd, name, b, n); });
}

Status set_fd_attribute(int fd, const Attribute& a) {
    return ok_or_errno(::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0));
}

Result<std::vector<Attribute>> entry_attributes_at(int dirfd, const fs::path& name) {
    const std::string p = in_folder(dirfd, name);
    return read_all([&p](char* b, std::size_t n) { return ::llistxattr(p.c_str(), b, n); },
                    [&p](const char* n, void* b, std::size_t size) { return ::lgetxattr(p.c_str(), n, b, size); });
}

Status set_entry_attribute_at(int dirfd, const fs::path& name, const Attribute& a) {
    const std::string p = in_folder(dirfd, name);
    return ok_or_errno(::lsetxattr(p.c_str(), a.name.c_str(), a.value.data(), a.value.size(), 0));
}

Status set_fd_owner(int fd, Owner owner) {
    if (::fchown(fd, owner.user, owner.group) == 0) return {};
    // A user may give a file any group they belong to, never another user.
    if (errno == EPERM && ::fchown(fd, static_cast<uid_t>(-1), owner.group) == 0) return {};
    return fail(os_error(errno));
}

Status set_entry_owner_at(int dirfd, const fs::path& name, Owner owner) {
    const char* n = name.c_str();
    if (::fchownat(dirfd, n, owner.user, owner.group, AT_SYMLINK_NOFOLLOW) == 0) return {};
    if (errno == EPERM && ::fchownat(dirfd, n, static_cast<uid_t>(-1), owner.group, AT_SYMLINK_NOFOLLOW) == 0)
        return {};
    return fail(os_error(errno));
}

std::array<struct ::timespec, 2> both_times(FileTime accessed, FileTime modified) {
    std::array<struct ::timespec, 2> times{};
    times[0] = {static_cast<time_t>(accessed.seconds), static_cast<long>(accessed.nanoseconds)};
    times[1] = {static_cast<time_t>(modified.seconds), static_cast<long>(modified.nanoseconds)};
    return times;
}

Status PosixPlatform::set_entry_times(const fs::path& p, FileTime accessed, FileTime modified) {
    const auto times = both_times(accessed, modified);
    return ok_or_errno(::utimensat(AT_FDCWD, p.c_str(), times.data(), AT_SYMLINK_NOFOLLOW));
}

Status PosixPlatform::make_hard_link(const fs::path& existing, const fs::path& link) {
    return ok_or_errno(::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, link.c_str(), 0));
}

std::optional<Owner> PosixPlatform::creator() { return Owner{::geteuid(), ::getegid()}; }

}  // namespace qv::posix
