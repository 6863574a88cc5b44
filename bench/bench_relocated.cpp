// quorvane-bench relocated
// quorvane-bench repair LINK_PATH
// The relocated folders with the state each is in now (as the window's
// Relocated folders section shows them), and Repair for one of them.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "bench_commands.h"
#include "bench_progress.h"
#include "core/folder.h"
#include "core/relocate/folder_health.h"
#include "core/relocate/relocated_list.h"

namespace {

// The word, the note and `repairable` all come from the same f.health, so they agree with each
// other.
nlohmann::json folder_json(const qv::RelocatedFolder& f) {
    return {
        {"link", qv::path_text(f.link)},
        {"target", qv::path_text(f.target)},
        {"size", f.size},
        {"health", std::string(qv::health_word(f.health))},
        {"note", qv::health_text(f.health, f.link, f.target)},
        {"repairable", qv::can_repair(f.health)},
    };
}

}  // namespace

int bench_relocated(int argc, char**) {
    if (argc != 1) {
        std::fputs("usage: quorvane-bench relocated\n", stderr);
        return 2;
    }
    // Runs before the listing, so the states shown are those after interrupted moves were settled.
    const auto recovered = recover_before_work();
    nlohmann::json folders = nlohmann::json::array();
    for (const auto& f : qv::list_relocated()) folders.push_back(folder_json(f));
    nlohmann::json out{{"command", "relocated"}, {"recovered", recovered}, {"folders", std::move(folders)}};
    std::puts(out.dump().c_str());
    return 0;
}

int bench_repair(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvane-bench repair LINK_PATH\n", stderr);
        return 2;
    }
    // Recovery comes first here too, so repair_link sees the link as recovery left it; its texts
    // are printed whether or not the repair succeeds.
    const auto recovered = recover_before_work();
    const std::filesystem::path link = argv[1];
    auto repaired = qv::repair_link(link);
    nlohmann::json out{{"command", "repair"}, {"link", qv::path_text(link)}, {"recovered", recovered}};
    out["outcome"] = repaired ? "repaired" : "failed";
    // On success the result holds the message to show, on failure the error, so the object has
    // exactly one of `message` and `error`.
    if (repaired) out["message"] = *repaired;
    else out["error"] = repaired.error().message();
    // Printed before the exit status is chosen, so a failure leaves a JSON object on standard
    // output as well as the error text on standard error.
    std::puts(out.dump().c_str());
    if (repaired) return 0;
    std::fprintf(stderr, "%s\n", repaired.error().message().c_str());
    return 1;
}
