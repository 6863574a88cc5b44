/*
 * Walks the words after the command's name once, with `accepts` deciding which options are
 * recognised. Paths either fill `first` and `second` as they come or, with `several`, are gathered
 * and divided after the loop.
 */
#include "bench_args.h"

#include <charconv>
#include <string_view>

#include "base/utf8_text.h"

std::optional<BenchArgs> parse_bench_args(int argc, char** argv, BenchAccepts accepts) {
    BenchArgs args;
    int positional = 0;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (accepts.auto_kill && a == "--auto-kill") {
            args.auto_kill = true;
        } else if (accepts.verify && a == "--verify") {
            args.verify = true;
        } else if (accepts.several && a == "--no-overlap") {
            args.overlap = false;
        } else if (a == "--workers" && i + 1 < argc) {
            std::string_view n = argv[++i];
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), args.workers);
            // The whole word must be a number that fits: "4x" leaves `end` at the x, "-1" and an
            // overflow set `ec`.
            if (ec != std::errc() || end != n.data() + n.size()) return std::nullopt;
            if (args.workers == 0) args.workers = 1;
        } else if (accepts.several && !a.starts_with("--")) {
            paths.push_back(qv::path_from_utf8(argv[i]));
        } else if (positional < accepts.paths) {
            (positional++ == 0 ? args.first : args.second) = qv::path_from_utf8(argv[i]);
        } else {
            return std::nullopt;
        }
    }
    // The last path is the destination, so "a b c" gives the sources a and b, `first` a and
    // `second` c.
    if (accepts.several) {
        if (paths.size() < 2) return std::nullopt;
        args.second = paths.back();
        paths.pop_back();
        args.first = paths.front();
        args.sources = std::move(paths);
        return args;
    }
    // Too few paths end here; one too many has already failed in the loop.
    if (positional != accepts.paths) return std::nullopt;
    return args;
}
