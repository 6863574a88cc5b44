#include "core/locks/in_use_retry.h"

#include <fmt/format.h>

#include <chrono>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "core/locks/locks.h"
#include "core/log/log.h"
#include "base/with_cause.h"
#include "platform/platform.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

constexpr int attempts_per_series = 3;
constexpr auto retry_pause = 200ms;
constexpr auto after_kill_pause = 300ms;

Status series(const std::function<Status()>& attempt) {
    Status last;
    for (int i = 0; i < attempts_per_series; ++i) {
        last = attempt();
        if (last) return last;
        // Follows the third failure too: a failed series pauses 3 x 200 = 600 ms before the caller
        // goes on.
        platform().sleep(retry_pause);
    }
    return last;
}

}  // namespace

Status retry_while_in_use(const std::filesystem::path& folder, AutoKill auto_kill, const std::function<Status()>& attempt) {
    Status last = series(attempt);
    if (last || auto_kill == AutoKill::no) return last;
    // Tried again even when nobody is found any more: they may have just left.
    if (const ProcessList ended = terminate_locking_processes(folder); !ended.empty()) {
        log_line(fmt::format("auto_kill {} pids={}", path_text(folder), pid_list_text(pids_of(ended))));
        platform().sleep(after_kill_pause);
    }
    return series(attempt);
}

Status wait_until_unused(const std::filesystem::path& folder, AutoKill auto_kill) {
    ProcessList users;
    auto unused = [&]() -> Status {
        users = find_locking_processes(folder);
        if (users.empty()) return {};
        return fail("in use");
    };
    if (retry_while_in_use(folder, auto_kill, unused)) return {};
    log_line(fmt::format("folder in use {} pids={}", path_text(folder), pid_list_text(pids_of(users))));
    return fail(say("文件夹正在被使用: {}。相关进程: {}。请关闭这些程序后重试", {path_text(folder), process_list_text(users)}));
}

Error copy_failed(const Error& e, std::string_view text) {
    const std::filesystem::path file = e.subject();
    if (!e.is(FailureKind::file_in_use) || file.empty()) return with_place_and_cause(e, text);
    const ProcessList users = find_locking_processes(file);
    log_line(fmt::format("file in use {} pids={}", path_text(file), pid_list_text(pids_of(users))));
    // The system's own words last, once: the programs named first say more.
    return e.wrap(say("{}: {}: {}", {say(text), say("文件正在被使用: {}。相关进程: {}", {path_text(file), process_list_text(users)}),
                                     e.innermost().text()}));
}

}  // namespace qv
