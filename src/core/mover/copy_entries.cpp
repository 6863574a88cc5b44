#include "core/mover/copy_entries.h"

#include <fmt/format.h>

#include "core/folder.h"
#include "core/fs_checks.h"
#include "core/log/log.h"
#include "core/mover/copy_rules.h"
#include "platform/platform.h"

namespace qv {

namespace {

constexpr std::uint32_t owner_all = 0700;

// Set-user and set-group bits are not carried over: the copy has a new owner.
constexpr std::uint32_t carried_mode(std::uint32_t source_mode) { return source_mode & 0777; }

Status make_fresh_or_existing(const std::filesystem::path& destination, std::uint32_t working_mode,
                              PreparedFolder& prepared) {
    Platform& os = platform();
    if (os.make_folder(destination, working_mode)) {
        prepared.fresh = true;
        return {};
    }
    // Already there (incremental copy), a link in the way, or missing parents.
    auto existing = os.read_link_metadata(destination);
    if (existing && !existing->is_link()) return os.make_folder_tree(destination);  // a folder, or fail
    if (existing) {
        if (auto removed = os.remove_link(destination); !removed) return removed;
    } else if (auto parents = os.make_folder_tree(destination.parent_path()); !parents) {
        return parents;
    }
    if (auto made = os.make_folder(destination, working_mode); !made) return made;
    prepared.fresh = true;
    return {};
}

Result<std::shared_ptr<Folder>> open_child(const std::shared_ptr<Folder>& parent, const std::filesystem::path& path) {
    auto opened = parent ? parent->open_folder(path.filename()) : platform().open_folder(path);
    if (!opened) return fail(opened.error());
    return std::shared_ptr<Folder>(std::move(*opened));
}

}  // namespace

Result<OpenFolders> open_folders(const OpenFolders& parents, const std::filesystem::path& source,
                                 const std::filesystem::path& destination) {
    auto from = open_child(parents.source, source);
    if (!from) return fail(from.error());
    auto to = open_child(parents.destination, destination);
    return OpenFolders{std::move(*from), to ? std::move(*to) : nullptr};
}

Result<PreparedFolder> prepare_folder(const std::filesystem::path& destination, std::uint32_t source_mode) {
    const std::uint32_t final_mode = carried_mode(source_mode);
    const std::uint32_t working_mode = final_mode | owner_all;
    PreparedFolder prepared;
    prepared.mode_deferred = working_mode != final_mode;
    if (auto made = make_fresh_or_existing(destination, working_mode, prepared); !made) return fail(made.error());
    // A new folder has its mode already; an existing one may have any. A file
    // system without modes is no reason to fail.
    if (!prepared.fresh) (void)platform().set_permissions(destination, working_mode);
    return prepared;
}

void set_final_mode(const std::filesystem::path& destination, std::uint32_t source_mode) {
    (void)platform().set_permissions(destination, carried_mode(source_mode));
}

Status copy_link(const std::filesystem::path& source, const std::filesystem::path& destination,
                 bool destination_absent) {
    Platform& os = platform();
    auto wrapped = [&](const Error& e) { return fail(copy_failure(e, source)); };
    auto target = os.read_link(source);
    if (!target) return wrapped(target.error());
    log_line(fmt::format("copy symlink entry={} target={}", path_text(source), path_text(*target)));
    if (!destination_absent) {
        // A link that leads to the very folder at the destination (one that an
        // earlier child-link fallback put in the source) has nothing to copy.
        if (same_entry(source, destination) && !is_link_entry(destination)) return {};
        if (auto existing = os.read_link_metadata(destination); existing && existing->is_link()) {
            if (auto old = os.read_link(destination); old && *old == *target) return {};
            if (auto removed = os.remove_link(destination); !removed) return wrapped(removed.error());
        }
    }
    if (auto made = os.create_symlink(destination, *target); !made) return wrapped(made.error());
    return {};
}

void skip_special(const std::filesystem::path& source) {
    log_line(fmt::format("skip special entry={}", path_text(source)));
}

}  // namespace qv
