#pragma once
// What a copy keeps of an entry beside its contents: its owner, its extended
// attributes (ACLs among them) and its times, for files, folders, links and
// pipes alike.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/copy/copy_tally.h"
#include "platform/platform.h"

namespace qv {

using GiveAttribute = std::function<Status(const Attribute&)>;
using ShownPath = std::function<std::filesystem::path()>;

// Gives each of `from`'s attributes with `give`; what the target refuses is
// counted and told once per kind, never silently dropped. A source whose
// attributes cannot be read gives none.
void carry_attributes(CopyTally& tally, const Result<std::vector<Attribute>>& from, const GiveAttribute& give,
                      const ShownPath& shown);

// The owner a new entry of this process gets in a folder of `folder_mode`
// and `folder_group`; nothing where owners are not carried over.
std::optional<Owner> new_entry_owner(std::uint32_t folder_mode, std::uint32_t folder_group);

// An ACL that hands itself on to new entries: given to a folder only once
// its entries are in, so that they keep their own.
inline bool is_default_acl(const Attribute& a) { return a.name == "system.posix_acl_default"; }

// The link or pipe `name` in `folder` gets the owner, attributes and times
// of the source entry `source` (read without following links).
void keep_entry_extras(Folder& source_folder, Folder& folder, const std::filesystem::path& name,
                       const Metadata& source, CopyTally& tally, const ShownPath& shown);

}  // namespace qv
