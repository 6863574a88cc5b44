#pragma once
// The arguments shared by `copy` and `move`: paths and options.

#include <cstddef>
#include <filesystem>
#include <optional>

struct BenchArgs {
    std::filesystem::path first;   // the source
    std::filesystem::path second;  // destination or kind root
    std::size_t workers = 1;       // 0 counts as 1
    bool auto_kill = false;
    bool verify = false;  // move: compare the copy with the old folder first
};

// What a command accepts beside --workers.
struct BenchAccepts {
    int paths = 2;  // 1 or 2
    bool auto_kill = false;
    bool verify = false;
};

// argv[0] is the command's name. Nothing when the words do not fit.
std::optional<BenchArgs> parse_bench_args(int argc, char** argv, BenchAccepts accepts);
