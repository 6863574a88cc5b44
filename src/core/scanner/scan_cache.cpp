#include "core/scanner/scan_cache.h"

#include <array>
#include <cstddef>
#include <limits>
#include <span>

#include "core/log/log.h"
#include "base/utf8_text.h"
#include "platform/platform.h"

namespace qv {

namespace {

// How long after a save every remembered size is trusted without looking
// at modified times.
constexpr std::uint64_t fresh_window_seconds = 600;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// Far beyond what a scan of two roots writes (about 200 bytes a folder):
// a larger file is not ours, and reading it would cost seconds and memory
// before the scan starts.
constexpr std::uint64_t max_cache_bytes = 8u << 20;

// No sum of cached sizes may come near the top of 64 bits: a root's total
// adds them to what the scan measures.
constexpr std::uint64_t max_cached_total = std::uint64_t{1} << 62;

std::optional<std::string> read_whole_file(const std::filesystem::path& p) {
    // Never blocks, and only a regular file opens: a pipe in its place would hang the scan.
    auto file = platform().open_read(p);
    if (!file) return std::nullopt;
    auto meta = (*file)->metadata();
    if (!meta || meta->length > max_cache_bytes) return std::nullopt;
    std::string text;
    std::array<std::byte, 64 * 1024> buffer{};
    for (;;) {
        auto got = (*file)->read(buffer);
        if (!got) return std::nullopt;
        if (*got == 0) return text;
        // It may have grown since it was measured.
        if (text.size() + *got > max_cache_bytes) return std::nullopt;
        text.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
}

bool sizes_can_add_up(const std::vector<CacheEntry>& entries) {
    std::uint64_t total = 0;
    for (const auto& e : entries) {
        if (e.size > max_cached_total - total) return false;
        total += e.size;
    }
    return true;
}

std::filesystem::path beside(const std::filesystem::path& target, const char* suffix) {
    auto name = target.filename();
    name += suffix;
    return target.parent_path() / name;
}

Status write_new_file(const std::filesystem::path& p, const std::string& content) {
    auto file = platform().create_write(p);
    QV_TRY(file);
    return (*file)->write(std::as_bytes(std::span(content)));
}

// The new content is written completely under a temporary name and then
// put in place in one step: a failed save leaves the previous cache as it was.
Status replace_file(const std::filesystem::path& target, const std::string& content) {
    const auto temp = beside(target, ".tmp");
    auto done = write_new_file(temp, content);
    if (done) done = platform().replace_file(temp, target);
    if (!done) (void)platform().remove_file(temp);
    return done;
}

}  // namespace

void CachedSizes::remember(const CacheEntry& e) {
    sizes_[path_key(e.path)] = {e.size, e.modified_time, e.scanned_time, e.facts};
}

std::optional<EarlierSize> CachedSizes::earlier(const std::filesystem::path& path) const {
    const auto it = sizes_.find(path_key(path));
    if (it == sizes_.end()) return std::nullopt;
    return EarlierSize{it->second.size, it->second.scanned_time};
}

std::optional<CachedSize> CachedSizes::cached_size(const std::filesystem::path& path,
                                                   std::uint64_t modified_time) const {
    const auto it = sizes_.find(path_key(path));
    if (it == sizes_.end()) return std::nullopt;
    if (fresh_ || it->second.modified_time == modified_time) return it->second;
    return std::nullopt;
}

std::optional<std::filesystem::path> scan_cache_file() {
    auto dir = app_cache_dir();
    if (!dir) return std::nullopt;
    (void)platform().make_folder_tree(*dir);
    return *dir / "scan_cache.json";
}

CachedSizes load_scan_cache(const std::string& local_root, const std::string& roaming_root,
                            std::uint64_t scan_time) {
    const auto file = scan_cache_file();
    if (!file || !platform().read_metadata(*file)) return {};
    const auto text = read_whole_file(*file);
    if (!text || !is_valid_utf8(*text)) return {};
    const auto cache = parse_scan_cache(*text);
    if (!cache || cache->version != scan_cache_version || !sizes_can_add_up(cache->entries)) return {};

    const bool fresh = saturating_add(cache->created_at, fresh_window_seconds) >= scan_time &&
                       same_path(path_from_utf8(cache->local_root), path_from_utf8(local_root)) &&
                       same_path(path_from_utf8(cache->roaming_root), path_from_utf8(roaming_root));
    CachedSizes sizes(fresh);
    for (const auto& e : cache->entries) sizes.remember(e);
    return sizes;
}

void save_scan_cache(const std::string& local_root, const std::string& roaming_root,
                     const std::vector<CacheEntry>& entries) {
    const auto file = scan_cache_file();
    if (!file) return;
    ScanCache cache;
    cache.created_at = unix_seconds(platform().system_now());
    cache.local_root = local_root;
    cache.roaming_root = roaming_root;
    cache.entries = entries;
    const auto text = serialize_scan_cache(cache);
    if (!text) return;
    (void)replace_file(*file, *text);
}

}  // namespace qv
