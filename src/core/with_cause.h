#pragma once
// Texts show only an error's own message; a failure of the move must still
// name what the system said (for example "No space left on device").

#include <fmt/format.h>

#include <string_view>

#include "core/error.h"

namespace qv {

// `e` wrapped with "{text}: {the innermost message}".
inline Error with_cause(const Error& e, std::string_view text) {
    return e.wrap(fmt::format("{}: {}", text, e.innermost().message()));
}

}  // namespace qv
