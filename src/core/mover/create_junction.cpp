#include "core/mover/create_junction.h"

#include <fmt/format.h>

#include "platform/platform.h"

namespace qv {

// On Linux the link is a symbolic link whose target text is the target path;
// a refusal reads like the command processor's would.
Status create_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    auto made = platform().create_symlink(link, target);
    if (!made) return fail(made.error().wrap(fmt::format("mklink 失败: {}", made.error().message())));
    return {};
}

}  // namespace qv
