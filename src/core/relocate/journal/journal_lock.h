#pragma once
// One process at a time acts on the journal: every move, move back and the
// recovery at start hold this lock (on the journal's own folder) from
// before they read the first record until their last record is written. A
// second process would otherwise take a move under way for an interrupted one.

#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "platform/platform.h"

namespace qv {

class JournalLock {
public:
    explicit JournalLock(std::unique_ptr<InstanceGuard> held) : held_(std::move(held)) {}

private:
    std::unique_ptr<InstanceGuard> held_;
};

inline constexpr std::string_view journal_busy_text =
    "另一个 Quorvane 进程正在迁移、迁回或恢复文件夹，请等它结束后再试";

// Waits a few seconds for a holder to finish, then refuses with
// journal_busy_text (in the current language).
[[nodiscard]] Result<JournalLock> lock_journal();
// One attempt, no wait: nothing when another process holds it (or it cannot be had).
[[nodiscard]] std::optional<JournalLock> try_lock_journal();

}  // namespace qv
