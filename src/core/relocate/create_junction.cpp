#include "core/relocate/create_junction.h"

#include <fmt/format.h>

#include "core/relocate/junction_command.h"
#include "platform/platform.h"

namespace qv {

#ifdef _WIN32
Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    return run_junction_command(link, target);
}
#else
// On Linux the link is a symbolic link to the target's absolute path (a
// relative one would be read from the link's folder, as a junction never is);
// a refusal reads like the command processor's would.
Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto absolute = platform().absolute(target);
    if (!absolute) return fail(absolute.error());
    auto made = platform().create_symlink(link, *absolute);
    if (!made) return fail(made.error().wrap(fmt::format("mklink 失败: {}", made.error().message())));
    return {};
}

#endif

}  // namespace qv
