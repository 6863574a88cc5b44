#pragma once
// The kinds of what a target may refuse to hold beside an entry's contents:
// counted by the copy, left out by the comparison that verifies it.

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view refused_owner = "owner";
inline constexpr std::string_view refused_mode = "mode";
// Folders apart: some systems set no folder times where they set file times.
inline constexpr std::string_view refused_times = "times";
inline constexpr std::string_view refused_folder_times = "folder times";

using RefusedKinds = std::set<std::string, std::less<>>;

// The kind of the extended attribute `name`: an ACL by its own name
// (`system.posix_acl_access`), any other by its namespace (`user.*`).
std::string attribute_kind(std::string_view name);

}  // namespace qv
