// Folders of the user, environment, clocks and sleeping.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/posix/posix_platform.h"

namespace qv::posix {

namespace {

// A folder only this user can enter: refuses links, other owners and
// folders others can read or write.
Status ensure_private_folder(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error(errno));
    struct ::stat st{};
    if (::lstat(p.c_str(), &st) != 0) return fail(os_error(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail(Error("temporary folder is not private to this user: " + p.string()));
    if ((st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) return fail(os_error(errno));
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
    fs::path mine = base / ("quorvane-" + std::to_string(::geteuid()));
    if (auto r = ensure_private_folder(mine); !r) return fail(r.error());
    return mine;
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

}  // namespace qv::posix
