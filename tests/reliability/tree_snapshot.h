#pragma once
// A tree as a map from relative path to what is there, read through the
// platform's open folders so that trees deeper than PATH_MAX can be read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace qv::test {

struct TreeSnapshot {
    // "folder", "file <length> <hash> names <hard links>", "link", "other"
    // (pipes, sockets), "mount" (another file system, not entered).
    std::map<std::string, std::string> entries;
    std::uint64_t file_bytes = 0;  // logical lengths of the regular files, as a scan counts them: each file once
    std::set<std::pair<std::uint64_t, std::uint64_t>> files;  // device and inode of those counted
    bool complete = true;          // false when a part could not be read
};

TreeSnapshot snapshot(const std::filesystem::path& root);

// The entries that hold data: everything but pipes and sockets.
std::map<std::string, std::string> data_entries(const TreeSnapshot& s);

}  // namespace qv::test
