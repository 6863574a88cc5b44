/*
 * Finds out what the file system under the temporary folder can do, so that tests can adapt to it.
 * Each probe makes something in a fresh folder and reads it back, and the public functions keep
 * the first answer for the rest of the process. The rest measures allocated space and makes pipes
 * and sockets, reporting problems as test failures.
 */
#include "support/fs_abilities.h"

#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace qv::test {

namespace {

bool try_symlink() {
    TempDir dir;
    std::error_code ec;
    // The target need not exist: symlink_status looks at the link itself.
    fs::create_symlink("target", dir / "link", ec);
    // Wine reports success and makes nothing: only what reads back counts.
    return !ec && fs::is_symlink(fs::symlink_status(dir / "link", ec));
}

bool try_modes() {
    TempDir dir;
    write_file(dir / "f", "");
    std::error_code ec;
    fs::permissions(dir / "f", static_cast<fs::perms>(0750), fs::perm_options::replace, ec);
    return !ec && (static_cast<unsigned>(fs::status(dir / "f", ec).permissions()) & 07777) == 0750;
}

bool try_nanoseconds() {
    TempDir dir;
    write_file(dir / "f", "");
    // Needs full precision: a system that keeps 100 ns steps gives back 123'456'700 and fails the
    // comparison.
    const FileTime t{1'600'000'000, 123'456'789};
    if (!system_platform().set_modified(dir / "f", t)) return false;
    auto meta = system_platform().read_link_metadata(dir / "f");
    return meta && meta->modified == t;
}

[[maybe_unused]] bool try_holes() {
    TempDir dir;
    const fs::path p = dir / "f";
    {
        auto f = system_platform().create_write(p, 0644);
        if (!f) return false;
        const std::string data(4096, 'd');
        // Writes 4 KiB after a gap of 8 MiB. Without holes over 8 MiB would be allocated, far
        // above the 1 MiB limit below.
        if (!(*f)->seek(8u << 20) || !(*f)->write(std::as_bytes(std::span(data)))) return false;
    }
    return allocated_bytes(p) < (1u << 20);
}

}  // namespace

bool can_make_symlinks() {
    static const bool yes = try_symlink();
    return yes;
}

bool keeps_posix_modes() {
    static const bool yes = try_modes();
    return yes;
}

bool keeps_nanoseconds() {
    static const bool yes = try_nanoseconds();
    return yes;
}

#ifdef _WIN32
// NTFS keeps holes only in files marked sparse, and the copy marks none.
bool keeps_holes() { return false; }
#else
bool keeps_holes() {
    static const bool yes = try_holes();
    return yes;
}
#endif

std::uint64_t allocated_bytes(const fs::path& p) {
    auto meta = system_platform().read_link_metadata(p);
    EXPECT_TRUE(meta) << p;
    return meta ? meta->allocated : 0;
}

#ifdef _WIN32
// Windows keeps named pipes in their own namespace and sockets in no folder.
bool can_make_special_files() { return false; }
void make_pipe(const fs::path& p, std::uint32_t) { ADD_FAILURE() << "no pipes in folders here: " << p; }
void make_socket(const fs::path& p) { ADD_FAILURE() << "no sockets in folders here: " << p; }
#else
bool can_make_special_files() { return true; }

void make_pipe(const fs::path& p, std::uint32_t mode) {
    fs::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), mode), 0);
    // mkfifo applies the umask, so 0666 under 022 would end as 0644; chmod sets the exact mode.
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

void make_socket(const fs::path& p) {
    fs::create_directories(p.parent_path());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, to leave room for the closing zero.
    ASSERT_LT(p.native().size(), sizeof addr.sun_path);
    std::copy(p.native().begin(), p.native().end(), addr.sun_path);
    // Binding creates the entry, which outlives the descriptor. EXPECT lets the close run even
    // after a failure.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}
#endif

}  // namespace qv::test
