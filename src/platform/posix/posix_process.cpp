// Processes: who holds a file, ending one, starting programs.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/posix/posix_platform.h"

extern char** environ;

namespace qv::posix {

namespace {

bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// A file that `pid` maps into its memory: it can write through the mapping
// with no descriptor left open, so /proc/PID/fd alone misses it.
struct MappedFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};

// The file mappings of /proc/PID/maps ("addr perms offset major:minor inode path").
std::vector<MappedFile> mapped_files(const std::string& pid) {
    std::vector<MappedFile> files;
    std::ifstream maps(fs::path("/proc") / pid / "maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::string range, perms, offset, device;
        unsigned long long inode = 0;
        unsigned major = 0, minor = 0;
        if (!(in >> range >> perms >> offset >> device >> inode) || inode == 0) continue;
        if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2) continue;
        std::string path;
        std::getline(in >> std::ws, path);
        files.push_back({makedev(major, minor), static_cast<ino_t>(inode), std::move(path)});
    }
    return files;
}

bool maps_file(const std::string& pid, dev_t dev, ino_t ino) {
    for (const MappedFile& f : mapped_files(pid))
        if (f.device == dev && f.inode == ino) return true;
    return false;
}

// True when one of `pid`'s descriptors or mappings refers to the file (device, inode).
bool process_holds(const std::string& pid, dev_t dev, ino_t ino) {
    if (maps_file(pid, dev, ino)) return true;
    fs::path fd_dir = fs::path("/proc") / pid / "fd";
    DIR* d = ::opendir(fd_dir.c_str());
    if (!d) return false;  // gone, or not ours to look at
    bool found = false;
    while (struct dirent* de = ::readdir(d)) {
        if (!all_digits(de->d_name)) continue;
        struct ::stat st{};
        if (::stat((fd_dir / de->d_name).c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The real user of a process ("Uid:" of its status). Not the owner of its
// /proc folder: that turns to root once a process has changed its user.
std::optional<uid_t> process_owner(std::uint32_t pid) {
    std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);) {
        unsigned long real = 0;
        if (std::sscanf(line.c_str(), "Uid: %lu", &real) == 1) return static_cast<uid_t>(real);
    }
    return std::nullopt;
}

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&a_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&a_); }
    posix_spawn_file_actions_t* get() { return &a_; }

private:
    posix_spawn_file_actions_t a_;
};

// Reads both pipes until both are closed.
Status drain(Fd& out, Fd& err, CommandOutput& result) {
    struct pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buf[8192];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return fail(os_error(errno));
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return {};
}

Result<int> wait_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

bool at_or_below(std::string_view target, const std::string& folder) {
    return target.starts_with(folder) && (target.size() == folder.size() || target[folder.size()] == '/');
}

std::optional<std::string> link_text(const fs::path& entry) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(entry.c_str(), buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

// Sockets bound to a path, by the inode a holder's descriptor names
// ("socket:[N]"): a program that uses a folder only through its sockets
// (gpg-agent, ssh-agent) holds no file in it. From /proc/net/unix:
// "Num RefCount Protocol Flags Type St Inode Path".
class BoundSockets {
public:
    BoundSockets() {
        std::ifstream table("/proc/net/unix");
        std::string line;
        std::getline(table, line);  // the header
        while (std::getline(table, line)) {
            std::istringstream in(line);
            std::string num, refs, protocol, flags, type, state, path;
            unsigned long inode = 0;
            if (!(in >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
            // Abstract names (@...) and relative ones name no place in a folder.
            if (path.starts_with('/')) paths_.emplace(inode, std::move(path));
        }
    }

    // The place the socket a descriptor link (`socket:[N]`) names is bound to, links resolved.
    std::optional<std::string> place(std::string_view link) const {
        constexpr std::string_view prefix = "socket:[";
        if (!link.starts_with(prefix) || !link.ends_with(']')) return std::nullopt;
        const auto found = paths_.find(std::strtoul(std::string(link.substr(prefix.size())).c_str(), nullptr, 10));
        if (found == paths_.end()) return std::nullopt;
        char real[PATH_MAX];
        if (::realpath(found->second.c_str(), real)) return std::string(real);
        return found->second;
    }

private:
    std::map<unsigned long, std::string> paths_;
};

// Every path one process uses: its working folder, open files, mapped files
// and the places of the sockets it holds.
std::vector<std::string> paths_in_use(const std::string& pid, const BoundSockets& sockets) {
    const fs::path proc = fs::path("/proc") / pid;
    std::vector<std::string> paths;
    if (auto cwd = link_text(proc / "cwd")) paths.push_back(std::move(*cwd));
    for (MappedFile& f : mapped_files(pid)) paths.push_back(std::move(f.path));
    if (DIR* d = ::opendir((proc / "fd").c_str())) {
        while (struct dirent* de = ::readdir(d)) {
            if (!all_digits(de->d_name)) continue;
            auto target = link_text(proc / "fd" / de->d_name);
            if (!target) continue;
            if (auto place = sockets.place(*target)) target = std::move(place);
            paths.push_back(std::move(*target));
        }
        ::closedir(d);
    }
    return paths;
}

bool process_uses(const std::string& pid, const std::string& folder, const BoundSockets& sockets) {
    const auto paths = paths_in_use(pid, sockets);
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return at_or_below(p, folder); });
}

}  // namespace

std::vector<std::uint32_t> processes_in_folder(const fs::path& p, bool first_only) {
    std::vector<std::uint32_t> pids;
    struct ::stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return pids;
    char real[PATH_MAX];
    if (!::realpath(p.c_str(), real)) return pids;
    const std::string folder(real);
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc) return pids;
    const BoundSockets sockets;
    while (struct dirent* de = ::readdir(proc)) {
        // Our own descriptors are the log, shared for deletion as on Windows.
        if (!all_digits(de->d_name) || de->d_name == self || !process_uses(de->d_name, folder, sockets)) continue;
        pids.push_back(static_cast<std::uint32_t>(std::strtoul(de->d_name, nullptr, 10)));
        if (first_only) break;
    }
    ::closedir(proc);
    return pids;
}

bool folder_in_use(const fs::path& p) { return !processes_in_folder(p, true).empty(); }

// One pass over /proc for all folders: each process's paths are read once.
Result<std::vector<std::vector<std::uint32_t>>> PosixPlatform::pids_using_each(const std::vector<fs::path>& folders) {
    std::vector<std::vector<std::uint32_t>> users(folders.size());
    std::vector<std::pair<std::size_t, std::string>> real;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        struct ::stat st{};
        char resolved[PATH_MAX];
        if (::lstat(folders[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::realpath(folders[i].c_str(), resolved))
            real.emplace_back(i, resolved);
    }
    if (real.empty()) return users;
    DIR* proc = ::opendir("/proc");
    if (!proc) return fail(os_error(errno));
    const std::string self = std::to_string(::getpid());
    const BoundSockets sockets;
    while (struct dirent* de = ::readdir(proc)) {
        if (!all_digits(de->d_name) || de->d_name == self) continue;
        const auto paths = paths_in_use(de->d_name, sockets);
        const auto pid = static_cast<std::uint32_t>(std::strtoul(de->d_name, nullptr, 10));
        for (const auto& [index, folder] : real)
            if (std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return at_or_below(p, folder); }))
                users[index].push_back(pid);
    }
    ::closedir(proc);
    return users;
}

Result<std::vector<std::uint32_t>> PosixPlatform::pids_using(const fs::path& folder) {
    return processes_in_folder(folder, false);
}

std::optional<std::string> PosixPlatform::process_name(std::uint32_t pid) {
    std::ifstream comm(fs::path("/proc") / std::to_string(pid) / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.empty()) return std::nullopt;
    return name;
}

Result<std::vector<std::uint32_t>> PosixPlatform::pids_holding(const fs::path& file) {
    struct ::stat target{};
    if (::stat(file.c_str(), &target) != 0) return fail(os_error(errno));
    DIR* proc = ::opendir("/proc");
    if (!proc) return fail(os_error(errno));
    std::vector<std::uint32_t> pids;
    while (struct dirent* de = ::readdir(proc)) {
        if (!all_digits(de->d_name)) continue;
        if (process_holds(de->d_name, target.st_dev, target.st_ino))
            pids.push_back(static_cast<std::uint32_t>(std::strtoul(de->d_name, nullptr, 10)));
    }
    ::closedir(proc);
    return pids;
}

Status PosixPlatform::terminate_process(std::uint32_t pid) {
    // 0 and values past INT_MAX would address process groups, never one process;
    // and the program never ends itself halfway through a move.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX) || static_cast<pid_t>(pid) == ::getpid())
        return fail(os_error(ESRCH));
    // Run as root, the program could end anyone's process: only the user's own.
    auto owner = process_owner(pid);
    if (!owner) return fail(os_error(ESRCH));
    if (*owner != ::getuid()) return fail(os_error(EPERM));
    if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0) return fail(os_error(errno));
    return {};
}

Status PosixPlatform::spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    auto argv = argv_of(program, args);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return fail(os_error(rc));
    // Reap it whenever it ends, so no zombie stays behind. Without a thread
    // to spare it stays a zombie until we exit; the start itself worked.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    return {};
}

Result<CommandOutput> PosixPlatform::run_captured(const std::string& program, const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(os_error(errno));
    Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(os_error(errno));
    Fd err_r(err_pipe[0]), err_w(err_pipe[1]);

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out_w.get(), 1);
    ::posix_spawn_file_actions_adddup2(actions.get(), err_w.get(), 2);
    auto argv = argv_of(program, args);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (rc != 0) return fail(os_error(rc));
    out_w = Fd();
    err_w = Fd();

    CommandOutput result;
    Status drained = drain(out_r, err_r, result);
    auto code = wait_exit(pid);
    QV_TRY(drained);
    QV_TRY(code);
    result.exit_code = *code;
    return result;
}

Platform& system_platform() {
    static PosixPlatform instance;
    return instance;
}

}  // namespace qv::posix

namespace qv {
Platform& system_platform() { return posix::system_platform(); }
}  // namespace qv
