#include "core/relocate/links/create_junction.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/relocate/links/junction_command.h"
#include "platform/platform.h"

namespace qv {

namespace {

#ifdef _WIN32
Status make_link(const std::filesystem::path& link, const std::filesystem::path& target) {
    return run_junction_command(link, target);
}

Status usable_paths(const std::filesystem::path& link, const std::filesystem::path& target) {
    return check_junction_paths(link, target);
}
#else
// A symbolic link takes any name the file system does.
Status usable_paths(const std::filesystem::path&, const std::filesystem::path&) { return {}; }

// On Linux the link is a symbolic link to the target's absolute path (a
// relative one would be read from the link's folder, as a junction never is);
// a refusal reads like the command processor's would.
Status make_link(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto absolute = platform().absolute(target);
    QV_TRY(absolute);
    auto made = platform().create_symlink(link, *absolute);
    if (!made) return fail(made.error().wrap(say("mklink 失败: {}", {made.error().text()})));
    return {};
}
#endif

}  // namespace

// A command that exits 0 proves nothing (Wine's `mklink /J` makes nothing and
// still does; a filter driver may send the link elsewhere): the old copy
// depends on what stands on the disk, so that is what is judged.
Status check_link_leads_to(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto own = platform().read_link_metadata(link);
    if (!own || !own->is_link()) return fail(say("mklink 失败: {}", {say("{}: {}", {say("旧位置上没有链接"), path_text(link)})}));
#ifdef _WIN32
    // A symbolic link is not what `mklink /J` makes: following one across
    // volumes or from the network is a policy the user may have turned off.
    if (!own->junction) return fail(say("mklink 失败: {}", {say("{}: {}", {say("旧位置上的链接不是目录联接"), path_text(link)})}));
#endif
    if (!same_entry(link, target))
        return fail(say("mklink 失败: {}", {say("{}: {}", {say("链接没有通向目标"), path_text(link)})}));
    return {};
}

Status check_link_can_be_made(const std::filesystem::path& link, const std::filesystem::path& target) {
    return usable_paths(link, target);
}

Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    if (auto made = make_link(link, target); !made) return made;
    return check_link_leads_to(link, target);
}

}  // namespace qv
