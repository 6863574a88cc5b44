/*
 * Turns a directory tree into text descriptions that can be compared with those of another tree.
 * snapshot() opens the root, and walk() recurses from folder to folder, adding to one shared
 * result. An unreadable part clears `complete` while the walk goes on with the rest, so check that
 * flag before relying on equal entries.
 */
#include "tree_snapshot.h"

#include <functional>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace qv::test {

namespace fs = std::filesystem;

namespace {

// Reads the whole file into memory and returns its length and hash, so a five-byte file gives "5 "
// and then the hash. std::hash need only agree within one run of a program, so these texts must
// not be stored for a later run.
std::string content_of(Folder& folder, const fs::path& name, bool& complete) {
    auto file = folder.open_read(name);
    if (!file) {
        complete = false;
        return "unreadable";
    }
    std::string all;
    std::array<std::byte, 1 << 16> buffer{};
    for (;;) {
        auto n = (*file)->read(buffer);
        if (!n) {
            complete = false;
            return "unreadable";
        }
        if (*n == 0) break;
        all.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    return std::to_string(all.size()) + " " + std::to_string(std::hash<std::string_view>{}(all));
}

void walk(Folder& folder, std::uint64_t device, const std::string& prefix, TreeSnapshot& out) {
    auto listing = folder.list();
    if (!listing) {
        out.complete = false;
        return;
    }
    for (const auto& entry : *listing) {
        const std::string rel = prefix + entry.name.string();
        if (!entry.meta) {
            out.complete = false;
            continue;
        }
        const auto& meta = *entry.meta;
        if (meta.is_link()) {
            out.entries[rel] = "link";
        } else if (meta.is_file()) {
            out.entries[rel] =
                "file " + content_of(folder, entry.name, out.complete) + " names " + std::to_string(meta.links);
            // The insert succeeds only for the first name of an inode: two hard links to a 10-byte
            // file add 10 bytes, not 20, though both get an entry.
            if (out.files.insert({meta.device, meta.inode}).second) out.file_bytes += meta.length;
        } else if (!meta.is_directory()) {
            out.entries[rel] = "other";
        } else if (meta.device != device) {
            out.entries[rel] = "mount";
        } else if (auto sub = folder.open_folder(entry.name)) {
            out.entries[rel] = "folder";
            walk(**sub, device, rel + "/", out);
        } else {
            // A folder that cannot be opened gets no entry, while one that opens but cannot be
            // listed is still recorded as "folder".
            out.complete = false;
        }
    }
}

}  // namespace

TreeSnapshot snapshot(const fs::path& root) {
    TreeSnapshot out;
    auto meta = platform().read_metadata(root);
    auto folder = platform().open_folder(root);
    if (!meta || !folder) {
        out.complete = false;
        return out;
    }
    walk(**folder, meta->device, "", out);
    return out;
}

std::map<std::string, std::string> data_entries(const TreeSnapshot& s) {
    auto out = s.entries;
    std::erase_if(out, [](const auto& e) { return e.second == "other"; });
    return out;
}

}  // namespace qv::test
