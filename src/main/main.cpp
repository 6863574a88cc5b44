// Quorvane: one window, one copy per machine.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log/log.h"
#include "main/app.h"
#include "main/window_glfw.h"
#include "platform/platform.h"

namespace {

// Tests run beside a copy the user may have open: QUORVANE_INSTANCE gives
// them a claim of their own. Only letters, digits, '-' and '_', so the
// claim's file stays where every claim is kept.
std::string instance_name() {
    std::string name = "Quorvane_SingleInstance_Mutex";
    const auto suffix = qv::platform().env("QUORVANE_INSTANCE");
    const auto plain = [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '_'; };
    if (suffix && !suffix->empty() && suffix->size() <= 64 && std::all_of(suffix->begin(), suffix->end(), plain))
        name += "_" + *suffix;
    return name;
}

}  // namespace

int main() {
    // Before the single-instance check, so even a second copy leaves the log folder behind.
    qv::open_log();

    auto claim = qv::platform().claim_single_instance(instance_name());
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
    std::quick_exit(code);
}
