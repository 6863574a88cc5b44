#pragma once
// The arguments shared by `copy` and `move`: paths and options.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

struct BenchArgs {
    std::filesystem::path first;   // the source
    std::filesystem::path second;  // destination or kind root
    std::size_t workers = 1;       // 0 counts as 1
    bool auto_kill = false;
    bool verify = false;  // move: compare the copy with the old folder first
    bool overlap = true;  // move: an old copy is deleted while the next folder copies
    // move: every source, `first` among them; `second` is the kind root.
    std::vector<std::filesystem::path> sources;
};

// What a command accepts beside --workers.
struct BenchAccepts {
    int paths = 2;  // 1 or 2
    bool auto_kill = false;
    bool verify = false;
    // Move: one or more sources before the last path, and --no-overlap.
    bool several = false;
};

// argv[0] is the command's name. Nothing when the words do not fit.
std::optional<BenchArgs> parse_bench_args(int argc, char** argv, BenchAccepts accepts);
