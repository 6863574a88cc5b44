#pragma once
// The names this program gives what it puts aside: backups, what appeared at
// an old place, and names cut to the file systems' limit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "{name}.velmora_bak_{stamp}" in `base`, or the first free "_{n}" form (n up to 999).
std::filesystem::path backup_name(const std::filesystem::path& base, const std::string& folder_name,
                                  std::uint64_t stamp);
// Where backups go first: kestrun/Velmora/backups in the program's own data
// folder (private, made when missing). Not the temporary folder: the system
// empties that at boot, and a backup is the only copy until its link stands.
// Nothing when it cannot be had: the backup then goes beside the folder.
std::filesystem::path backup_root();
// The same for what appeared at a folder's old place and is set aside:
// "{name}.velmora_new_{stamp}".
std::filesystem::path aside_name(const std::filesystem::path& base, const std::string& folder_name,
                                 std::uint64_t stamp);

// The longest name, in bytes, the file systems here take.
inline constexpr std::size_t name_limit = 255;
// `stem` + `suffix` when that fits the name limit. Otherwise the stem is cut at
// a character boundary and ends in "~" and a hash of the whole stem, so two
// long names stay apart and the suffix (which holds any stamp) stays whole.
// UTF-8: a path is made of it only through path_from_utf8.
std::string fitted_name(std::string_view stem, std::string_view suffix);

// "/a/Foo/" -> "/a/Foo"; anything else unchanged.
std::filesystem::path without_trailing_separator(const std::filesystem::path& p);
// The last component, ignoring a trailing separator; nothing for a root,
// an empty path, "." or "..".
std::optional<std::filesystem::path> last_component(const std::filesystem::path& p);

}  // namespace qv
