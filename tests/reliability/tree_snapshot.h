#pragma once
// A tree as a map from relative path to what is there, read through the
// platform's open folders so that trees deeper than PATH_MAX can be read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace qv::test {

struct TreeSnapshot {
    // "folder", "file <length> <hash>", "link", "other" (pipes, sockets),
    // "mount" (another file system, not entered).
    std::map<std::string, std::string> entries;
    std::uint64_t file_bytes = 0;  // logical lengths of the regular files, as a scan counts them
    bool complete = true;          // false when a part could not be read
};

TreeSnapshot snapshot(const std::filesystem::path& root);

// The entries that hold data: everything but pipes and sockets.
std::map<std::string, std::string> data_entries(const TreeSnapshot& s);

}  // namespace qv::test
