#pragma once
// Texts show only an error's own message; a failure of the move must still
// name what the system said (for example "No space left on device").

#include <fmt/format.h>

#include <string_view>

#include "base/error.h"

namespace qv {

// `e` wrapped with "{text}: {the innermost message}".
inline Error with_cause(const Error& e, Message text) {
    return e.wrap(say("{}: {}", {std::move(text), e.innermost().text()}));
}
// A text of the table, named by its key...
inline Error with_cause(const Error& e, std::string_view key) { return with_cause(e, say(key)); }
inline Error with_cause(const Error& e, const char* key) { return with_cause(e, say(key)); }
// ...or a plain one (a path), shown as it is.
inline Error with_cause(const Error& e, const std::string& plain) { return with_cause(e, Message(plain)); }

// As above, with the failing entry when `e` names it over its cause (a file
// of a copy): "{text}: {e's own message}: {the innermost message}".
inline Error with_place_and_cause(const Error& e, Message text) {
    if (!e.cause()) return with_cause(e, std::move(text));
    return e.wrap(say("{}: {}: {}", {std::move(text), e.text(), e.innermost().text()}));
}
inline Error with_place_and_cause(const Error& e, std::string_view key) { return with_place_and_cause(e, say(key)); }
inline Error with_place_and_cause(const Error& e, const char* key) { return with_place_and_cause(e, say(key)); }

}  // namespace qv
