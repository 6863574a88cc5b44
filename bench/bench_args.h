#pragma once
// The arguments shared by `copy` and `move`: two paths and options.

#include <cstddef>
#include <filesystem>
#include <optional>

struct BenchArgs {
    std::filesystem::path first;   // the source
    std::filesystem::path second;  // destination or kind root
    std::size_t workers = 1;       // 0 counts as 1
    bool auto_kill = false;
};

// argv[0] is the command's name; `paths` paths are expected (1 or 2).
// Nothing when the words do not fit.
std::optional<BenchArgs> parse_bench_args(int argc, char** argv, bool allow_auto_kill, int paths = 2);
