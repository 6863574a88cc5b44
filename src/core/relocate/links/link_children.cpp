#include "core/relocate/links/link_children.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/log/log.h"
#include "core/relocate/links/place_junction.h"
#include "platform/platform.h"

namespace qv {

namespace fs = std::filesystem;

// The fallback when the whole folder could not be linked: its subfolders
// are linked one by one. Files directly inside stay where they are.
ChildLinks link_children(const fs::path& source, const fs::path& target, AutoKill auto_kill, VerifyCopy verify,
                         const RefusedKinds& refused) {
    ChildLinks result;
    auto entries = platform().list_folder(source);
    if (!entries) return result;
    for (const auto& entry : *entries) {
        if (!entry.meta) continue;
        const fs::path child = source / entry.name;
        if (is_link_entry(child) || !is_folder(child)) continue;
        ++result.children;

        const fs::path child_target = target / entry.name;
        if (!is_folder(child_target)) continue;
        const auto placed =
            place_junction(child, child_target, auto_kill, verify, nullptr, LastPass::carry_changes, {}, refused);
        if (placed) {
            log_line(fmt::format("child junction ok {} -> {}", path_text(child), path_text(child_target)));
            ++result.linked;
        } else {
            log_line(fmt::format("child junction failed {}: {}", path_text(child), placed.error().message()));
        }
    }
    return result;
}

}  // namespace qv
