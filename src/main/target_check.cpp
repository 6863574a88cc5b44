#include "main/target_check.h"

#include "core/format.h"
#include "core/i18n/i18n.h"
#include "main/captions.h"

namespace qv {

namespace {

// The target itself or the nearest parent that exists, with its device.
std::optional<std::pair<std::filesystem::path, std::uint64_t>> existing_part(std::filesystem::path p) {
    while (true) {
        if (auto meta = platform().read_metadata(p); meta && meta->is_directory()) return std::pair{p, meta->device};
        // At the root parent_path returns the same path, so without this stop the loop would not
        // end.
        if (!p.has_relative_path()) return std::nullopt;
        p = p.parent_path();
    }
}

}  // namespace

TargetReport check_target(const std::filesystem::path& target_root, const std::vector<FolderItem>& ticked) {
    TargetReport r;
    for (const auto& item : ticked) r.ticked_bytes += item.size;
    r.ticked_count = ticked.size();
    if (target_root.empty() || target_root.is_relative()) {
        r.relative = true;
        return r;
    }
    auto found = existing_part(target_root);
    if (!found) return r;
    r.exists = found->first == target_root;
    // What is moved in keeps the target's access rules where the program did not make the folders.
    if (auto open = r.exists ? platform().lets_others_in(target_root) : Result<bool>(false)) r.open_to_others = *open;
    if (auto volume = platform().volume_info(found->first)) r.volume = std::move(*volume);
    for (const auto& item : ticked) {
        auto meta = platform().read_metadata(item.path);
        if (meta && meta->device == found->second) r.same_file_system = true;
    }
    return r;
}

std::optional<std::string> target_refusal(const TargetReport& t) {
    if (t.relative) return tr(caption::target_relative);
    if (t.same_file_system) return tr(caption::target_same_fs);
    if (t.too_small()) return fill(tr(caption::target_too_small), format_size(t.ticked_bytes));
    return std::nullopt;
}

}  // namespace qv
