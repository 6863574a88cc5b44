#pragma once
// A step that a folder in use refuses, tried again the way the backup rename
// is: three attempts 200 ms apart and, with auto-kill, the processes that
// keep the folder busy ended and three more attempts (300 ms later when
// some were ended).

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/error.h"

namespace qv {

// Whether the programs holding a folder may be ended so the step can go on.
enum class AutoKill : bool { no, yes };

// The last attempt's result.
[[nodiscard]] Status retry_while_in_use(const std::filesystem::path& folder, AutoKill auto_kill,
                                        const std::function<Status()>& attempt);

// Succeeds once no other process uses anything inside `folder`, retried as
// above; fails naming the processes still there.
[[nodiscard]] Status wait_until_unused(const std::filesystem::path& folder, AutoKill auto_kill);

// A copy's failure as the move tells it: a file in use named with the
// programs holding it (looked up once the copy has stopped), or else `text`
// with the file it stopped at and the system's cause.
[[nodiscard]] Error copy_failed(const Error& e, std::string_view text);

}  // namespace qv
