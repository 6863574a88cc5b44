#pragma once
// What a folder's failure tells the user: the failure itself and, when the
// system's cause says what stands in the way, what to do next.

#include <string_view>

#include "base/error.h"

namespace qv {

// "{name} 失败: {e}", with the next step for a full drive or a file another
// program holds.
[[nodiscard]] Message failure_text(std::string_view name, const Error& e);

}  // namespace qv
