#include "core/relocate/links/set_aside.h"

#include <fmt/format.h>

#include <optional>

#include "core/folder.h"
#include "core/locks/in_use_retry.h"
#include "core/log/log.h"
#include "platform/platform.h"
#include "core/relocate/links/backup_name.h"

namespace qv {

namespace fs = std::filesystem;

Result<fs::path> set_aside(const fs::path& path, std::uint64_t stamp) {
    const fs::path aside = aside_name(path.parent_path(), path_text(path.filename()), stamp);
    QV_TRY(platform().rename_entry(path, aside));
    log_line(fmt::format("set aside what appeared at {} -> {}", path_text(path), path_text(aside)));
    return aside;
}

Result<fs::path> set_aside_retrying(const fs::path& path, std::uint64_t stamp) {
    std::optional<fs::path> aside;
    auto moved = retry_while_in_use(path, AutoKill::no, [&]() -> Status {
        auto put = set_aside(path, stamp);
        QV_TRY(put);
        aside = *put;
        return {};
    });
    QV_TRY(moved);
    return *aside;
}

}  // namespace qv
