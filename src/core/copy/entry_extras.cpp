/*
 * Carries owner, extended attributes and times over to a copied entry, and works out the owner a
 * new entry would get. A refusal by the target fails nothing here: it goes to the CopyTally and
 * the next item is tried.
 */
#include "core/copy/entry_extras.h"

namespace qv {

// `shown` is called only for a refused attribute, so no path is built for those that were taken.
void carry_attributes(CopyTally& tally, const Result<std::vector<Attribute>>& from, const GiveAttribute& give,
                      const ShownPath& shown) {
    if (!from) return;
    for (const Attribute& a : *from)
        if (auto given = give(a); !given) tally.attribute_refused(a.name, given.error(), shown());
}

std::optional<Owner> new_entry_owner(std::uint32_t folder_mode, std::uint32_t folder_group) {
    auto creator = platform().creator();
    // With folder mode 02775 and group 50 the entry gets group 50; with 0775 it keeps the
    // creator's.
    if (!creator) return std::nullopt;
    // A set-group folder hands its group on.
    if (folder_mode & 02000) creator->group = folder_group;
    return creator;
}

void keep_entry_extras(Folder& source_folder, Folder& folder, const std::filesystem::path& name,
                       const Metadata& source, CopyTally& tally, const ShownPath& shown) {
    const Owner owner{source.owner, source.group};
    // Links and pipes are few: their owner is given whatever a new one would get.
    if (platform().creator()) tally.unless_given(folder.set_entry_owner(name, owner), refused_owner, shown());
    carry_attributes(tally, source_folder.entry_attributes(name),
                     [&](const Attribute& a) { return folder.set_entry_attribute(name, a); }, shown);
    tally.unless_given(folder.set_entry_times(name, source.accessed, source.modified), refused_times, shown());
}

}  // namespace qv
