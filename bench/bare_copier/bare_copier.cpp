// bare-copier SOURCE DESTINATION: copies the tree SOURCE into the new folder
// DESTINATION with nothing but the system calls the job needs, one thread: a
// listing per folder (getdents64 on a folder opened relative to its parent),
// and per file an open of each side, an fstat, the kernel's copy
// (copy_file_range, else sendfile), the times (futimens) and two closes.
// Links are made again with their target text, folders and files get their
// mode bits, files their times. No owners, attributes or hard links: the
// yardstick for the least a copy of small files can cost. Prints the files copied.

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Dirent64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

std::uint64_t files = 0;

[[noreturn]] void die(const char* what, const std::string& name) {
    std::fprintf(stderr, "bare-copier: %s %s: errno %d\n", what, name.c_str(), errno);
    std::_Exit(1);
}

// Up to the size fstat gave: no call is spent on reading the end.
void copy_bytes(int in, int out, off_t size, const std::string& name) {
    static bool kernel_copy = true;
    for (off_t done = 0; done < size;) {
        ssize_t n = kernel_copy ? ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0) : -1;
        if (n < 0 && kernel_copy && (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) kernel_copy = false;
        if (!kernel_copy) n = ::sendfile(out, in, nullptr, 1 << 30);
        if (n < 0) die("copy", name);
        if (n == 0) return;
        done += n;
    }
}

void copy_file(int from, int to, const char* name) {
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) die("open", name);
    struct ::stat st{};
    if (::fstat(in, &st) != 0) die("stat", name);
    const int out = ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) die("create", name);
    copy_bytes(in, out, st.st_size, name);
    const struct ::timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, times) != 0) die("times", name);
    ::close(out);
    ::close(in);
    ++files;
}

void copy_link(int from, int to, const char* name) {
    char target[4096];
    const ssize_t n = ::readlinkat(from, name, target, sizeof target - 1);
    if (n < 0) die("readlink", name);
    target[n] = '\0';
    if (::symlinkat(target, to, name) != 0) die("symlink", name);
}

// The open folder `from` into the open, empty folder `to`.
void copy_folder(int from, int to) {
    std::vector<char> buffer(1 << 16);
    std::vector<std::string> folders;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, from, buffer.data(), buffer.size());
        if (n < 0) die("list", "");
        if (n == 0) break;
        for (long at = 0; at < n;) {
            const auto* d = reinterpret_cast<const Dirent64*>(buffer.data() + at);
            at += d->reclen;
            const std::string_view name(d->name);
            if (name == "." || name == "..") continue;
            if (d->type == DT_REG) copy_file(from, to, d->name);
            else if (d->type == DT_LNK) copy_link(from, to, d->name);
            else if (d->type == DT_DIR) folders.emplace_back(name);
        }
    }
    for (const std::string& name : folders) {
        const int sub = ::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) die("open folder", name);
        struct ::stat st{};
        if (::fstat(sub, &st) != 0) die("stat", name);
        if (::mkdirat(to, name.c_str(), (st.st_mode & 07777) | 0700) != 0) die("mkdir", name);
        const int made = ::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (made < 0) die("open new folder", name);
        copy_folder(sub, made);
        ::close(made);
        ::close(sub);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare-copier SOURCE DESTINATION\n");
        return 2;
    }
    const int from = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0) die("open", argv[1]);
    if (::mkdir(argv[2], 0700) != 0) die("mkdir", argv[2]);
    const int to = ::open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (to < 0) die("open", argv[2]);
    copy_folder(from, to);
    std::printf("%llu\n", static_cast<unsigned long long>(files));
    return 0;
}
