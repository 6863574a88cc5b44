/*
 * Takes the cross-process lock by polling one file in the cache folder: a null guard means another
 * holder and is tried again, while an error ends the wait at once.
 */
#include "core/relocate/journal_lock.h"

#include <fmt/format.h>

#include <chrono>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/with_cause.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// A short move back or recovery of the other process ends within this.
constexpr int attempts = 30;
constexpr auto pause = 100ms;

}  // namespace

Result<JournalLock> lock_journal() {
    auto cache = app_cache_dir();
    if (!cache) return fail(with_cause(cache.error(), "无法锁定迁移记录"));
    (void)platform().make_folder_tree(*cache);
    const auto file = *cache / "journal.lock";
    for (int i = 0; i < attempts; ++i) {
        auto held = platform().lock_private_file(file);
        if (!held) return fail(with_cause(held.error(), "无法锁定迁移记录"));
        if (*held) return JournalLock(std::move(*held));
        // The last try is not followed by a pause, so 30 tries wait 29 times 100 ms, about 2.9
        // seconds.
        if (i + 1 < attempts) platform().sleep(pause);
    }
    log_line(fmt::format("journal lock held by another process: {}", path_text(file)));
    return fail(tr(journal_busy_text));
}

}  // namespace qv
