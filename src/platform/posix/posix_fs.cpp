// Metadata, listings, renames, folders, links and tree removal.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// Carries out file system operations by path, and lists or empties folders through descriptors,
// turning errno into an Error where a call fails. Listings take raw directory records from a
// descriptor and hand them to a callback that adds either full metadata or just a type. Tree
// removal opens the top folder relative to its parent, then descends by descriptor and name, so a
// link inside the tree is unlinked and its target left alone. The helper here must get a call's
// result straight away, since it reads errno, which a later call could change.
Status ok_or_errno(int rc) {
    if (rc == 0) return {};
    return fail(os_error(errno));
}

// With the birth time where the file system keeps one: an inode number is
// reused once its folder is gone, the time it was made is not.
Result<Metadata> stat_path(const fs::path& p, bool follow) {
    struct ::statx sx{};
    const int flags = follow ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, p.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        struct ::stat st{};
        st.st_mode = sx.stx_mode;
        st.st_size = static_cast<off_t>(sx.stx_size);
        st.st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec), static_cast<long>(sx.stx_mtime.tv_nsec)};
        st.st_atim = {static_cast<time_t>(sx.stx_atime.tv_sec), static_cast<long>(sx.stx_atime.tv_nsec)};
        st.st_uid = sx.stx_uid;
        st.st_gid = sx.stx_gid;
        st.st_nlink = sx.stx_nlink;
        st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        st.st_ino = sx.stx_ino;
        st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
        Metadata m = metadata_from_stat(st);
        if (sx.stx_mask & STATX_BTIME)
            m.born = static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1'000'000'000u + sx.stx_btime.tv_nsec;
        return m;
    }
    if (errno != ENOSYS) return fail(os_error(errno));
    struct ::stat st{};
    int rc = follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
    if (rc != 0) return fail(os_error(errno));
    return metadata_from_stat(st);
}

// Owns a DIR stream opened from a descriptor.
struct DirStream {
    DIR* dir = nullptr;
    ~DirStream() {
        if (dir) ::closedir(dir);
    }
};

// Calls `each(dirfd, entry)` for every entry but "." and "..". Read with
// getdents64 straight into a buffer: a stream (fdopendir) would cost two
// more calls and an allocation per folder, which a walk of many small
// folders pays in full.
// Reads from the descriptor's current position to the end.
template <class Each>
Status read_entries(int dirfd, Each each) {
    // Records are read in place, so the buffer needs their alignment. An entry passed to `each`
    // lasts only until the next fill, so whatever is kept must be copied.
    alignas(struct dirent64) std::array<char, 32768> buf;
    for (;;) {
        const ssize_t got = ::getdents64(dirfd, buf.data(), buf.size());
        if (got < 0) return fail(os_error(errno));
        if (got == 0) return {};
        for (ssize_t at = 0; at < got;) {
            const auto* de = reinterpret_cast<const struct dirent64*>(buf.data() + at);
            // Advanced before the skip below; otherwise "." would be read forever. Records vary in
            // length, so d_reclen gives the step.
            at += de->d_reclen;
            const char* n = de->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            each(dirfd, *de);
        }
    }
}

Result<Metadata> stat_at(int dfd, const char* name) {
    struct ::stat st{};
    if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(os_error(errno));
    return metadata_from_stat(st);
}

Result<EntryType> type_of(int dfd, const struct dirent64& de) {
    switch (de.d_type) {
        case DT_REG: return EntryType::file;
        case DT_DIR: return EntryType::directory;
        case DT_LNK: return EntryType::link;
        case DT_FIFO: return EntryType::pipe;
        case DT_UNKNOWN: {
            auto meta = stat_at(dfd, de.d_name);
            QV_TRY(meta);
            return meta->type;
        }
        default: return EntryType::other;
    }
}

}  // namespace

Status each_sized_at(int dirfd, const SizedVisit& each) {
    return read_entries(dirfd, [&](int dfd, const struct dirent64& de) {
        const auto type = type_of(dfd, de);
        if (!type) return;
        if (*type != EntryType::file) {
            each({de.d_name, *type, nullptr});
            return;
        }
        const auto meta = stat_at(dfd, de.d_name);
        each({de.d_name, EntryType::file, meta ? &*meta : nullptr});
    });
}

Result<std::vector<DirEntry>> list_dir_at(int dirfd) {
    std::vector<DirEntry> entries;
    auto read = read_entries(dirfd, [&](int dfd, const struct dirent64& de) {
        entries.push_back({fs::path(de.d_name), stat_at(dfd, de.d_name)});
    });
    QV_TRY(read);
    return entries;
}

Result<std::vector<DirType>> list_types_at(int dirfd) {
    std::vector<DirType> entries;
    auto read = read_entries(dirfd, [&](int dfd, const struct dirent64& de) {
        entries.push_back({fs::path(de.d_name), type_of(dfd, de)});
    });
    QV_TRY(read);
    return entries;
}

namespace {

// A subfolder to empty: its owner gets rwx first where they lack, or a
// read-only folder (a copy of one) would keep its entries.
Result<Fd> open_to_clear(int dfd, const char* name) {
    auto sub = open_folder_fd(dfd, name);
    if (!sub && sub.error().os_code() == EACCES) {
        QV_TRY(make_owner_writable_at(dfd, name));
        sub = open_folder_fd(dfd, name);
    }
    if (!sub) return sub;
    QV_TRY(make_owner_writable(sub->get()));
    return sub;
}

// Removes everything inside the open folder `dfd`; links are unlinked, never followed.
Status clear_folder_at(int dfd) {
    // closedir closes the descriptor its stream was built on, while the caller still owns `dfd`
    // and the unlinkat calls need it, so the stream gets a duplicate. The two share one read
    // position, so `dfd` must not have been listed before.
    int dup = ::fcntl(dfd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return fail(os_error(errno));
    DirStream ds{::fdopendir(dup)};
    if (!ds.dir) {
        int err = errno;
        ::close(dup);
        return fail(os_error(err));
    }
    std::optional<Error> first;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        struct dirent* de = ::readdir(ds.dir);
        if (!de) {
            if (errno != 0 && !first) first = os_error(errno);
            break;
        }
        const char* n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool is_dir = de->d_type == DT_DIR;
        if (de->d_type == DT_UNKNOWN) {
            struct ::stat st{};
            is_dir = ::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (is_dir) {
            // A failure here does not stop the loop: the other entries are still removed and the
            // first error is reported. Each nesting level keeps two descriptors open until it
            // returns, the folder and its stream's duplicate, so the descriptor limit bounds the
            // depth.
            auto sub = open_to_clear(dfd, n);
            if (!sub) {
                if (!first) first = sub.error();
                continue;
            }
            if (auto r = clear_folder_at(sub->get()); !r && !first) first = r.error();
            // Tried even after a failed clearing; the "not empty" error that follows is then
            // dropped in favour of the earlier cause.
            if (::unlinkat(dfd, n, AT_REMOVEDIR) != 0 && !first) first = os_error(errno);
        } else if (::unlinkat(dfd, n, 0) != 0 && !first) {
            first = os_error(errno);
        }
    }
    return first ? Status(fail(*first)) : Status{};
}

}  // namespace

Result<Metadata> PosixPlatform::read_metadata(const fs::path& p) { return stat_path(p, true); }
Result<Metadata> PosixPlatform::read_link_metadata(const fs::path& p) { return stat_path(p, false); }

constexpr decltype(::statfs::f_type) msdos_magic = 0x4d44;
constexpr decltype(::statfs::f_type) exfat_magic = 0x2011BAB0;

// The kernel's encoding of a device number (new_encode_dev), which some file
// systems give as their id.
constexpr std::uint64_t encoded_device(std::uint64_t major, std::uint64_t minor) {
    return (minor & 0xff) | (major << 8) | ((minor & ~std::uint64_t{0xff}) << 12);
}

// Read through one descriptor, so that the file system's id is that of the
// entry the stat saw. Two tmpfs mounted one after the other at one place
// give the same device and inode numbers; their ids and birth times differ.
Result<EntryId> PosixPlatform::entry_id(const fs::path& p) {
    Fd fd(::open(p.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fail(os_error(errno));
    struct ::statx sx{};
    if (::statx(fd.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) != 0) return fail(os_error(errno));
    struct ::statfs sf{};
    if (::fstatfs(fd.get(), &sf) != 0) return fail(os_error(errno));
    std::uint64_t volume = 0;
    static_assert(sizeof sf.f_fsid == sizeof volume);
    std::memcpy(&volume, &sf.f_fsid, sizeof volume);
    EntryId id{
        .device = makedev(sx.stx_dev_major, sx.stx_dev_minor),
        .inode = sx.stx_ino,
        .inode_high = 0,
        .born = (sx.stx_mask & STATX_BTIME)
                    ? static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1'000'000'000u + sx.stx_btime.tv_nsec
                    : 0,
        .volume = volume,
    };
    // FAT and exFAT number a folder anew at each mount and take their id from
    // the device: only the time it was made, kept on the drive, tells it
    // (none: nothing is proved, and the path is all there is, as before).
    if (sf.f_type == msdos_magic || sf.f_type == exfat_magic) return EntryId{.born = id.born};
    // XFS, among others, makes its id from the device number: a drive plugged
    // in again at another device would read as another one. Such a drive is
    // told by the folder alone (its inode and birth time to the nanosecond).
    if (volume == encoded_device(sx.stx_dev_major, sx.stx_dev_minor)) id.device = id.volume = 0;
    return id;
}

Result<std::vector<DirEntry>> PosixPlatform::list_folder(const fs::path& p) {
    const Fd dir(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return fail(os_error(errno));
    return list_dir_at(dir.get());
}

Result<fs::path> PosixPlatform::read_link(const fs::path& p) {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
        if (n < 0) return fail(os_error(errno));
        // readlink cuts a long target without an error, so a completely full buffer may be
        // incomplete. A 256-byte target fills the first buffer, and the second try with 512 shows
        // it is whole.
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return fs::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

namespace {

// renameat2 with RENAME_NOREPLACE: like MoveFileExW without REPLACE_EXISTING,
// an existing destination is never overwritten.
Status rename_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // File systems without the flag: refuse an existing destination by hand.
        struct ::stat st{};
        if (::lstat(to.c_str(), &st) == 0) return fail(os_error(EEXIST));
        return ok_or_errno(::rename(from.c_str(), to.c_str()));
    }
    return fail(os_error(err));
}

}  // namespace

// A folder a program holds files in is refused, as Windows refuses it.
Status PosixPlatform::rename_entry(const fs::path& from, const fs::path& to) {
    if (folder_in_use(from)) return fail(os_error(EBUSY));
    return rename_no_replace(from, to);
}

Status PosixPlatform::rename_away(const fs::path& from, const fs::path& to) {
    QV_TRY(rename_entry(from, to));
    // A program that opened a file inside while the first look ran writes on
    // into the renamed folder, which is deleted once the link stands: it goes
    // back, refused the same way. Should something have taken the old place
    // meanwhile, the rename stands.
    if (folder_in_use(to) && rename_no_replace(to, from)) return fail(os_error(EBUSY));
    return {};
}

Status PosixPlatform::replace_file(const fs::path& from, const fs::path& to) {
    return ok_or_errno(::rename(from.c_str(), to.c_str()));
}

Status PosixPlatform::make_folder_tree(const fs::path& p) {
    if (p.empty()) return {};
    struct ::stat st{};
    if (::stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return fail(os_error(EEXIST));
    }
    fs::path parent = p.parent_path();
    if (!parent.empty() && parent != p) {
        if (auto r = make_folder_tree(parent); !r) return r;
    }
    // EEXIST is not yet a failure: another process may have made the folder, or the path ends in a
    // slash. For a/b/ the parent is a/b, which the recursion has made, so mkdir fails and the stat
    // confirms the folder.
    if (::mkdir(p.c_str(), 0777) == 0 || errno == EEXIST) {
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
        return fail(os_error(EEXIST));
    }
    return fail(os_error(errno));
}

Status PosixPlatform::make_folder(const fs::path& p, std::uint32_t mode) {
    if (::mkdir(p.c_str(), static_cast<mode_t>(mode)) != 0) return fail(os_error(errno));
    // The umask may have taken bits away; the caller asked for these.
    return ok_or_errno(::chmod(p.c_str(), static_cast<mode_t>(mode)));
}

Status PosixPlatform::set_permissions(const fs::path& p, std::uint32_t mode) {
    return ok_or_errno(::chmod(p.c_str(), static_cast<mode_t>(mode)));
}

Status PosixPlatform::delete_tree(const fs::path& p) {
    struct ::stat st{};
    if (::lstat(p.c_str(), &st) != 0) return fail(os_error(errno));
    if (!S_ISDIR(st.st_mode)) return ok_or_errno(::unlink(p.c_str()));
    const fs::path folder = p.has_filename() ? p : p.parent_path();
    Fd parent(::open(folder.has_parent_path() ? folder.parent_path().c_str() : ".",
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return fail(os_error(errno));
    auto dir = open_to_clear(parent.get(), folder.filename().c_str());
    QV_TRY(dir);
    if (auto r = clear_folder_at(dir->get()); !r) return r;
    return ok_or_errno(::rmdir(p.c_str()));
}

Status PosixPlatform::remove_link(const fs::path& p) {
    struct ::stat st{};
    if (::lstat(p.c_str(), &st) != 0) return fail(os_error(errno));
    // An empty folder stands in for a junction that lost its target on Windows.
    if (S_ISDIR(st.st_mode)) return ok_or_errno(::rmdir(p.c_str()));
    return ok_or_errno(::unlink(p.c_str()));
}

Status PosixPlatform::remove_file(const fs::path& p) { return ok_or_errno(::unlink(p.c_str())); }

Status PosixPlatform::remove_folder(const fs::path& p) { return ok_or_errno(::rmdir(p.c_str())); }

Status PosixPlatform::create_symlink(const fs::path& link, const fs::path& target) {
    return ok_or_errno(::symlink(target.c_str(), link.c_str()));
}

Status PosixPlatform::set_modified(const fs::path& p, FileTime t) {
    const auto times = modified_only(t);
    // Flag 0 follows a link and changes its target; set_entry_modified changes the link's own
    // time.
    return ok_or_errno(::utimensat(AT_FDCWD, p.c_str(), times.data(), 0));
}

Status PosixPlatform::set_entry_modified(const fs::path& p, FileTime t) {
    const auto times = modified_only(t);
    return ok_or_errno(::utimensat(AT_FDCWD, p.c_str(), times.data(), AT_SYMLINK_NOFOLLOW));
}

}  // namespace qv::posix
