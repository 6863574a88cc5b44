#pragma once
// The scan cache: sizes remembered from the previous scan, read once before
// measuring and rewritten after it. Never reports a failure: without a
// usable file every folder is simply measured.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/scanner/cache_format.h"
#include "core/scanner/path_key.h"

namespace qv {

// A remembered size and the folder's last-write time it was measured at.
struct CachedSize {
    std::uint64_t size = 0;
    std::uint64_t modified_time = 0;
    std::uint64_t scanned_time = 0;
    std::optional<FolderFacts> facts{};  // nothing from a file written before they were kept
};

// Sizes by folder path, with the freshness flag. Only read while the
// measuring workers run, so it needs no lock.
class CachedSizes {
public:
    CachedSizes() = default;
    explicit CachedSizes(bool fresh) : fresh_(fresh) {}

    // A later entry for the same path replaces the earlier one.
    void remember(const CacheEntry& entry);
    // The trust rule: any known size while fresh, else only one whose
    // folder still has the stored last-write time.
    std::optional<CachedSize> cached_size(const std::filesystem::path& path,
                                          std::uint64_t modified_time) const;
    // What the previous scan found, whether or not it may be reused.
    std::optional<EarlierSize> earlier(const std::filesystem::path& path) const;
    bool fresh() const { return fresh_; }
    std::size_t count() const { return sizes_.size(); }

private:
    bool fresh_ = false;
    std::unordered_map<PathKey, CachedSize> sizes_;
};

// kestrun/Velmora/cache/scan_cache.json, creating the folder (errors
// ignored); nothing when the local application-data folder is unknown.
std::optional<std::filesystem::path> scan_cache_file();
// `scan_time`: the scan's start, seconds since 1970.
CachedSizes load_scan_cache(const std::string& local_root, const std::string& roaming_root,
                            std::uint64_t scan_time);
void save_scan_cache(const std::string& local_root, const std::string& roaming_root,
                     const std::vector<CacheEntry>& entries);

}  // namespace qv
