#pragma once
// A tree deeper than any path the system takes: 60 levels of 100-byte names
// (6 KB of path), a small file at each level. Made and read by name in open
// folders, since no full path reaches the bottom.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qv::test {

inline constexpr int deep_tree_levels = 60;
inline constexpr std::uint64_t deep_tree_bytes = 100u * deep_tree_levels;

void make_deep_tree(const std::filesystem::path& root);
// False where the system cannot hold such a tree: Wine reaches every entry
// through its full host path, which stops at 4096 bytes.
bool can_hold_deep_trees();
// The file contents from the top down; stops where a level is missing.
std::string read_deep_tree(const std::filesystem::path& root);

}  // namespace qv::test
