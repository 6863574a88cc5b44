#pragma once
// A small tmpfs mounted for one scope: another file system inside a folder.
// Only root on Linux may mount; elsewhere `mounted` stays false and the
// tests that need one skip.

#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#endif

namespace qv::test {

namespace fs = std::filesystem;

#ifndef _WIN32
// A small tmpfs mounted at `at` (made if missing) for one scope: another file
// system inside a folder. Only root may mount; `mounted` says whether it is.
// Named uniquely, so that a mount a faulty move carried elsewhere (its
// folder renamed) is still found and taken down.
struct TmpfsMount {
    // `tag` tells apart two mounts of one test (one mounted over the other);
    // `size` as tmpfs takes it.
    explicit TmpfsMount(const fs::path& at, const std::string& tag = "", const char* size = "size=1m")
        : point(at), name("qv-test-tmpfs-" + std::to_string(::getpid()) + tag) {
        fs::create_directories(at);
        mounted = ::getuid() == 0 && ::mount(name.c_str(), at.c_str(), "tmpfs", 0, size) == 0;
    }
    ~TmpfsMount() {
        if (!mounted) return;
        std::ifstream table("/proc/self/mountinfo");
        std::vector<std::string> points;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            if (f.size() > 4 && line.find(" " + name + " ") != std::string::npos) points.push_back(f[4]);
        }
        for (auto& at : points) {
            for (std::size_t i; (i = at.find("\\040")) != std::string::npos;) at.replace(i, 4, " ");
            (void)::umount2(at.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    fs::path point;
    std::string name;
    bool mounted = false;
};
#else
struct TmpfsMount {
    explicit TmpfsMount(const fs::path& at, const std::string& = "", const char* = "") : point(at) {}
    fs::path point;
    bool mounted = false;
};
#endif

}  // namespace qv::test
