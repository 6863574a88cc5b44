// Quorvane: one window, one copy per machine.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "core/log/log.h"
#include "main/app.h"
#include "main/window_glfw.h"
#include "platform/platform.h"

int main() {
    // Before the single-instance check, so even a second copy leaves the log folder behind.
    qv::open_log();

    auto claim = qv::platform().claim_single_instance("Quorvane_SingleInstance_Mutex");
    // Another copy runs, or no claim could be made: leave quietly.
    if (!claim || !*claim) return EXIT_SUCCESS;

    const qv::Status shown = qv::run_window("Quorvane", qv::create_app);
    claim->reset();

    int code = EXIT_SUCCESS;
    if (!shown) {
        fmt::print(stderr, "Error: {}\n", shown.error().message());
        code = EXIT_FAILURE;
    }
    // A scan or move still running is not waited for; ending here without
    // static destructors keeps them from running into torn-down globals.
    std::fflush(nullptr);
#ifdef _WIN32
    std::_Exit(code);  // mingw's library has no quick_exit; none is registered anyway
#else
    std::quick_exit(code);
#endif
}
