#pragma once
// Old copies a move or move back could not delete (a file the system refuses
// to remove). Each is listed in the journal folder, apart from its folder's
// record, until it is really gone: a later move or move back rewrites that
// record, and the copy must not be forgotten with it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace qv {

struct KeptCopy {
    std::filesystem::path folder;  // the old place whose data it held
    std::filesystem::path copy;    // where it lies
    std::string cause{};           // why the last attempt could not delete it
};

// Lists the copy (once, however often it is called for it).
[[nodiscard]] Status remember_kept_copy(const KeptCopy& kept);
// Every listed copy, in the order they were listed.
std::vector<KeptCopy> kept_copies();
// Deletes the listed copies (those of `folder` only, when given); a copy that
// is gone is forgotten. The ones still there come back with the cause.
std::vector<KeptCopy> drop_kept_copies(const std::optional<std::filesystem::path>& folder = std::nullopt);

}  // namespace qv
