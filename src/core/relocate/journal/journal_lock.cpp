#include "core/relocate/journal/journal_lock.h"

#include <fmt/format.h>

#include <chrono>

#include "core/i18n/i18n.h"
#include "core/log/log.h"
#include "core/relocate/journal/journal.h"
#include "base/with_cause.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// A short move back or recovery of the other process ends within this.
constexpr int attempts = 30;
constexpr auto pause = 100ms;

}  // namespace

Result<JournalLock> lock_journal() {
    // The journal's folder itself: a lock file could be deleted while held,
    // and the next process would lock a new one beside a move under way.
    auto folder = journal_folder();
    if (!folder) return fail(with_cause(folder.error(), "无法锁定迁移记录"));
    for (int i = 0; i < attempts; ++i) {
        auto held = platform().lock_private_folder(*folder);
        if (!held) return fail(with_cause(held.error(), "无法锁定迁移记录"));
        if (*held) return JournalLock(std::move(*held));
        if (i + 1 < attempts) platform().sleep(pause);
    }
    log_line(fmt::format("journal lock held by another process: {}", path_text(*folder)));
    return fail(say(journal_busy_text));
}

std::optional<JournalLock> try_lock_journal() {
    auto folder = journal_folder();
    if (!folder) return std::nullopt;
    auto held = platform().lock_private_folder(*folder);
    if (!held || !*held) return std::nullopt;
    return JournalLock(std::move(*held));
}

}  // namespace qv
