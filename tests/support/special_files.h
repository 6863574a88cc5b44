#pragma once
// Entries that are neither files nor folders, for the POSIX-only tests.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace qv::test {

inline void make_pipe(const std::filesystem::path& p, mode_t mode) {
    std::filesystem::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), mode), 0);
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

// A bound socket leaves its entry behind when the descriptor closes.
inline void make_socket(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(p.native().size(), sizeof addr.sun_path);
    std::copy(p.native().begin(), p.native().end(), addr.sun_path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

}  // namespace qv::test
