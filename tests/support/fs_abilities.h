#pragma once
// What the file system under the tests can hold, found out once by trying it
// in a temporary folder. The Windows build under Wine has no symbolic links,
// mode bits beyond read-only, nanosecond times, pipes, sockets or holes; a
// case that needs one of them says so and is skipped there.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace qv::test {

// A symbolic link made here reads back as a link.
bool can_make_symlinks();
// Mode bits such as 0750 read back as set.
bool keeps_posix_modes();
// A modification time set to the nanosecond reads back exactly.
bool keeps_nanoseconds();
// Folders can hold named pipes and sockets.
bool can_make_special_files();
// A file written past a seek keeps the skipped range unallocated.
bool keeps_holes();

// The fixtures' special files, made with the system's own calls (only where
// can_make_special_files() holds).
void make_pipe(const std::filesystem::path& p, std::uint32_t mode);
// A bound socket whose entry stays behind when its descriptor closes.
void make_socket(const std::filesystem::path& p);
// What the file occupies on disk.
std::uint64_t allocated_bytes(const std::filesystem::path& p);

}  // namespace qv::test

// Skips the case, with the reason printed, where the file system lacks `ability`.
#define QV_NEEDS(ability, what) \
    if (!::qv::test::ability()) GTEST_SKIP() << "this file system has no " << (what)
