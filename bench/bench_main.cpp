// quorvane-bench: drives the real engine from the command line so its speed
// can be measured beside other tools on the same data.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "core/version.h"
#include "platform/arguments.h"

namespace {

int usage() {
    std::fputs(
        "usage:\n"
        "  quorvane-bench --version\n"
        "  quorvane-bench scan\n"
        "  quorvane-bench copy SRC DST [--workers N]\n"
        "  quorvane-bench move SRC KIND_ROOT [--workers N] [--auto-kill] [--verify]\n"
        "  quorvane-bench users FOLDER...\n",
        stderr);
    return 2;
}

}  // namespace

int main(int raw_argc, char** raw_argv) {
    // UTF-8 from here on: paths are made from it through path_from_utf8.
    const std::vector<std::string> words = qv::utf8_arguments(raw_argc, raw_argv);
    std::vector<char*> pointers;
    for (const auto& w : words) pointers.push_back(const_cast<char*>(w.c_str()));
    const int argc = static_cast<int>(pointers.size());
    char** argv = pointers.data();
    if (argc < 2) return usage();
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "--version") == 0) {
        std::printf("quorvane-bench %s\n", qv::app_version());
        return 0;
    }
    if (std::strcmp(cmd, "scan") == 0) return bench_scan(argc - 1, argv + 1);
    if (std::strcmp(cmd, "copy") == 0) return bench_copy(argc - 1, argv + 1);
    if (std::strcmp(cmd, "move") == 0) return bench_move(argc - 1, argv + 1);
    if (std::strcmp(cmd, "users") == 0) return bench_users(argc - 1, argv + 1);
    return usage();
}
