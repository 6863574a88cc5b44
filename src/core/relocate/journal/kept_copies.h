#pragma once
// Old copies a move or move back could not delete (a file the system refuses
// to remove). Each is listed in the journal folder, apart from its folder's
// record, until it is really gone: a later move or move back rewrites that
// record, and the copy must not be forgotten with it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/relocate/journal/journal_record.h"

namespace qv {

struct KeptCopy {
    std::filesystem::path folder;  // the old place whose data it held
    std::filesystem::path copy;    // where it lies
    Message cause{};               // why the last attempt could not delete it
    // What the file system called the copy when it was listed: only that
    // folder is ever deleted, not another drive's folder at its path.
    std::optional<EntryIdentity> id{};
};

// Lists the copy (once, however often it is called for it), with its
// identity as it stands now when `kept.id` is not given.
[[nodiscard]] Status remember_kept_copy(const KeptCopy& kept);
// Every listed copy, in the order they were listed.
std::vector<KeptCopy> kept_copies();
// Deletes the listed copies (those of `folder` only, when given); a copy that
// is gone from a drive that is there is forgotten. The ones still there come
// back with the cause, and so do those whose place holds another folder or
// whose drive is not connected (left as they are).
// `progress` hears which copy is being deleted and how many of its entries went.
using KeptProgress = std::function<void(const std::filesystem::path& copy, std::uint64_t removed)>;
std::vector<KeptCopy> drop_kept_copies(const std::optional<std::filesystem::path>& folder = std::nullopt,
                                       const KeptProgress& progress = {});

}  // namespace qv
