// Folders of the user, environment, clocks and sleeping.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <thread>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

Error not_private(const fs::path& p) { return Error("temporary folder is not private to this user: " + p.string()); }

// One level below `parent_fd`, made 0700 when missing. An existing one must
// be a folder of this user and not a link; a looser mode is tightened on
// the folder itself, so nobody else can change what is inside it any more.
Result<Fd> private_level(int parent_fd, const fs::path& name, const fs::path& full) {
    if (::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error(errno));
    Fd fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return fail(errno == ELOOP || errno == ENOTDIR ? not_private(full) : os_error(errno));
    struct ::stat st{};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return fail(not_private(full));
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) return fail(os_error(errno));
    return fd;
}

// Each of `levels` below `base`, one inside the other, checked level by
// level through open folders: a link swapped in between two checks is
// never followed.
Status ensure_private_tree(const fs::path& base, std::initializer_list<fs::path> levels) {
    Fd parent(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return fail(os_error(errno));
    fs::path full = base;
    for (const auto& name : levels) {
        full /= name;
        auto level = private_level(parent.get(), name, full);
        QV_TRY(level);
        parent = std::move(*level);
    }
    return {};
}

std::optional<fs::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    return fs::path(v);
}

}  // namespace

Result<fs::path> PosixPlatform::temp_folder() {
    fs::path base = absolute_env("TMPDIR").value_or(fs::path("/tmp"));
    const fs::path mine = "quorvane-" + std::to_string(::geteuid());
    // The backups of moved folders are renamed through every one of these.
    QV_TRY(ensure_private_tree(base, {mine, own_folder_name, backups_folder_name}));
    return base / mine;
}

Result<fs::path> PosixPlatform::local_app_data() {
    if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg;
    if (auto home = absolute_env("HOME")) return *home / ".local" / "share";
    return fail(Error("environment variable not found"));
}

Result<fs::path> PosixPlatform::absolute(const fs::path& p) {
    if (p.is_absolute()) return p;
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return fail(os_error(ec.value()));
    return cwd / p;
}

Result<fs::path> PosixPlatform::resolve_links(const fs::path& p) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec) return fail(os_error(ec.value()));
    return resolved;
}

std::optional<std::string> PosixPlatform::env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

FileTime PosixPlatform::system_now() {
    struct timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return FileTime{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
}

std::chrono::steady_clock::time_point PosixPlatform::monotonic_now() { return std::chrono::steady_clock::now(); }

void PosixPlatform::sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

std::uint64_t PosixPlatform::thread_waits() {
    // Voluntary switches: the thread gave up the processor to wait, which
    // a preemption by a busy neighbour does not count as.
    struct ::rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_nvcsw);
}

}  // namespace qv::posix
