// Quorvane: one window, one copy per machine.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log/log.h"
#include "main/shell/app.h"
#include "main/shell/instance_name.h"
#include "main/shell/window.h"
#include "platform/platform.h"

int main() {
    // Before the single-instance check, so even a second copy leaves the log folder behind.
    qv::open_log();

    auto claim = qv::platform().claim_single_instance(qv::instance_name());
    if (!claim) {
        // Not a second copy: something else stands where the claim is kept.
        const std::string why = fmt::format("single-instance lock not taken: {}", claim.error().message());
        qv::log_line(why);
        fmt::print(stderr, "Error: {}\n", why);
        return EXIT_FAILURE;
    }
    if (!*claim) return EXIT_SUCCESS;  // another copy runs: leave quietly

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
