#pragma once
// Replacing a folder by a link to its copy, keeping a backup until the link stands.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/copy/verify_tree.h"
#include "base/error.h"
#include "core/locks/in_use_retry.h"
#include "core/relocate/links/swap_in.h"

namespace qv {

class MoveJournal;

// Backs `source` up by a rename, leaves a link to `target` in its place,
// deletes the backup; on a failed link the backup is renamed back. With
// `verify` the target is compared with the backup first, leaving out what
// the target refused to the copy (`refused`) or to the last pass; a
// difference is a failure like a failed link, one that is_verify_failure
// recognises. The journal, when given, hears of each step first.
[[nodiscard]] Status place_junction(const std::filesystem::path& source, const std::filesystem::path& target,
                                    AutoKill auto_kill, VerifyCopy verify = VerifyCopy::no,
                                    MoveJournal* journal = nullptr, LastPass pass = LastPass::carry_changes,
                                    const SwapWatch& watch = {}, const RefusedKinds& refused = {});

struct ChildLinks {
    std::size_t linked = 0;
    std::size_t children = 0;
};
// Links each subfolder of `source` to its counterpart under `target`.
ChildLinks link_children(const std::filesystem::path& source, const std::filesystem::path& target, AutoKill auto_kill,
                         VerifyCopy verify = VerifyCopy::no, const RefusedKinds& refused = {});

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

// Moves whatever stands at `path` aside (beside it, by a rename) and names
// where it went; nothing is deleted.
[[nodiscard]] Result<std::filesystem::path> set_aside(const std::filesystem::path& path, std::uint64_t stamp);
// The same, retried while a program holds it a moment (Windows refuses the
// rename meanwhile), as a backup rename is; the last refusal otherwise.
[[nodiscard]] Result<std::filesystem::path> set_aside_retrying(const std::filesystem::path& path, std::uint64_t stamp);

// "/a/Foo/" -> "/a/Foo"; anything else unchanged.
std::filesystem::path without_trailing_separator(const std::filesystem::path& p);
// The last component, ignoring a trailing separator; nothing for a root,
// an empty path, "." or "..".
std::optional<std::filesystem::path> last_component(const std::filesystem::path& p);

}  // namespace qv
