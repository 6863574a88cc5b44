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

// As above, with the failing entry when `e` names it over its cause (a file
// of a copy): "{text}: {e's own message}: {the innermost message}".
inline Error with_place_and_cause(const Error& e, std::string_view text) {
    if (!e.cause()) return with_cause(e, text);
    return e.wrap(fmt::format("{}: {}: {}", text, e.message(), e.innermost().message()));
}

}  // namespace qv
