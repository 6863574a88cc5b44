/*
 * Refuses a move when one folder of the source holds two names that a case-folding target would
 * merge into one entry. The refusal asks the cheap questions first: whether the source's own file
 * system folds case, then whether the target does. Only when the answers are no and yes is the
 * source tree walked for a clashing pair. A folder that cannot be opened or listed is passed over
 * here and refuses nothing.
 */
#include "core/relocate/checks/letter_case.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <vector>

#include "core/folder.h"
#include "core/i18n/i18n.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

constexpr const char* case_clash_text =
    "目标文件系统不区分大小写，而文件夹中有两个只差大小写的名字: {} 和 {}，已拒绝迁移。请改名其中一个，或选择 ext4 等区分大小写的目标";

// Builds the comparison key: `Cache` and `cache` both give `cache`. Only A to Z change, so names
// that differ in the case of other letters, such as `É` and `é`, keep separate keys.
fs::path::string_type folded(const fs::path& name) {
    fs::path::string_type s = name.native();
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<fs::path::value_type>(c - 'A' + 'a');
    return s;
}

// The name with the case of every ASCII letter swapped; the same when it has none.
fs::path swapped(const fs::path& name) {
    fs::path::string_type s = name.native();
    for (auto& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<fs::path::value_type>(c - 'A' + 'a');
        else if (c >= 'a' && c <= 'z') c = static_cast<fs::path::value_type>(c - 'a' + 'A');
    }
    return fs::path(s);
}

// The source's file system folds case too (Windows, say): no two names in it can clash.
// Read without writing: its own name looked up with the case swapped.
bool source_folds_case(const fs::path& source) {
    const fs::path name = source.filename();
    const fs::path other = swapped(name);
    // A name without ASCII letters, such as `2024`, would be compared with itself and match on any
    // file system, so it proves nothing and the later checks go on.
    if (other == name) return false;
    auto own = platform().read_link_metadata(source);
    auto seen = platform().read_link_metadata(source.parent_path() / other);
    // Finding the swapped name is not enough: a case-sensitive parent may hold both `Cache` and
    // `cACHE`. Only the same device and inode show that both names reach one entry.
    return own && seen && own->device == seen->device && own->inode == seen->inode;
}

}  // namespace

std::optional<bool> folds_case(const fs::path& folder) {
    const FileTime now = platform().system_now();
    const fs::path probe = folder / fmt::format(".quorvane-case-probe-{}-{}", now.seconds, now.nanoseconds);
    {
        // The inner block lets go of the new file before it is looked up and removed.
        auto made = platform().create_write(probe, 0600);
        if (!made) return std::nullopt;
    }
    // The probe's name is made in lower case, so its swapped form is found only where case is
    // folded.
    auto seen = platform().read_link_metadata(folder / swapped(probe.filename()));
    (void)platform().remove_file(probe);
    return seen.has_value();
}

std::optional<std::pair<fs::path, fs::path>> case_clash(const fs::path& source) {
    std::vector<std::shared_ptr<Folder>> pending;
    if (auto top = platform().open_folder(source)) pending.push_back(std::move(*top));
    while (!pending.empty()) {
        const std::shared_ptr<Folder> folder = std::move(pending.back());
        pending.pop_back();
        auto entries = folder->list_types();
        if (!entries) continue;
        // The map starts afresh for each folder, since equal names in different folders do not
        // clash.
        std::map<fs::path::string_type, fs::path> seen;
        for (const DirType& entry : *entries) {
            auto [at, first] = seen.try_emplace(folded(entry.name), entry.name);
            if (!first) return std::pair{folder->path() / at->second, folder->path() / entry.name};
            if (entry.type && *entry.type == EntryType::directory)
                if (auto sub = folder->open_folder(entry.name)) pending.push_back(std::move(*sub));
        }
    }
    return std::nullopt;
}

Status refuse_case_clash(const fs::path& source, const fs::path& target_folder) {
    if (source_folds_case(source)) return {};
    // An unknown answer, when no probe could be made, also differs from true and lets the move go
    // on.
    if (folds_case(target_folder) != true) return {};
    if (auto clash = case_clash(source))
        return fail(Error(say(case_clash_text, {path_text(clash->first), path_text(clash->second)}))
                        .marked(FailureKind::refused));
    return {};
}

}  // namespace qv
