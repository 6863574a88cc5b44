#include "core/relocate/links/backup_name.h"

#include <fmt/format.h>

#include <cstdint>

#include "core/log/log.h"
#include "base/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

bool taken(const fs::path& p) { return platform().read_link_metadata(p).has_value(); }

// FNV-1a: the same stem gives the same name in every run.
std::uint32_t stable_hash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// "{name}.velmora_{tag}_{stamp}" in `base`, or the first free "_{n}" form.
fs::path stamped_name(const fs::path& base, const std::string& folder_name, std::string_view tag,
                      std::uint64_t stamp) {
    const auto plain = base / path_from_utf8(fitted_name(folder_name, fmt::format(".velmora_{}_{}", tag, stamp)));
    if (!taken(plain)) return plain;
    for (int n = 1; n <= 999; ++n) {
        auto numbered = base / path_from_utf8(fitted_name(folder_name, fmt::format(".velmora_{}_{}_{}", tag, stamp, n)));
        if (!taken(numbered)) return numbered;
    }
    // All taken: the renames into it will fail and say so.
    return plain;
}

}  // namespace

std::string fitted_name(std::string_view stem, std::string_view suffix) {
    if (stem.size() + suffix.size() <= name_limit) return fmt::format("{}{}", stem, suffix);
    const std::string mark = fmt::format("~{:08x}", stable_hash(stem));
    const std::size_t room = name_limit - suffix.size() - mark.size();
    return fmt::format("{}{}{}", utf8_prefix(stem, room), mark, suffix);
}

fs::path backup_name(const fs::path& base, const std::string& folder_name, std::uint64_t stamp) {
    return stamped_name(base, folder_name, "bak", stamp);
}

fs::path aside_name(const fs::path& base, const std::string& folder_name, std::uint64_t stamp) {
    return stamped_name(base, folder_name, "new", stamp);
}

fs::path backup_root() {
    auto cache = app_cache_dir();
    if (!cache) return {};
    const fs::path data = cache->parent_path();
    const fs::path root = data / Platform::backups_folder_name;
    (void)platform().make_folder_tree(data);
    (void)platform().make_folder(root, 0700);
    // A link or a file at one of our names (someone else's folder behind
    // it): the backups go beside the folder instead.
    for (const auto& level : {data.parent_path(), data, root}) {
        auto own = platform().read_link_metadata(level);
        if (!own || !own->is_directory()) return {};
    }
    // The backups stay private even if someone loosened the folder.
    (void)platform().set_permissions(root, 0700);
    return root;
}

fs::path without_trailing_separator(const fs::path& p) {
    return p.filename().empty() && p.has_relative_path() ? p.parent_path() : p;
}

std::optional<fs::path> last_component(const fs::path& p) {
    const fs::path name = without_trailing_separator(p).filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

}  // namespace qv
