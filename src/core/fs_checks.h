#pragma once
// Yes-or-no questions about a path; a path that cannot be read answers no.

#include <filesystem>

#include "platform/platform.h"

namespace qv {

// The entry itself is a link (junction or symbolic link).
inline bool is_link_entry(const std::filesystem::path& p) {
    auto own = platform().read_link_metadata(p);
    return own && own->is_link();
}

// The path leads to a folder, links followed.
inline bool is_folder(const std::filesystem::path& p) {
    auto meta = platform().read_metadata(p);
    return meta && meta->is_directory();
}

// Both paths lead to the same folder (or file), links followed.
inline bool same_entry(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto ma = platform().read_metadata(a);
    auto mb = platform().read_metadata(b);
    return ma && mb && ma->device == mb->device && ma->inode == mb->inode;
}

}  // namespace qv
