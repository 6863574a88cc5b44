#pragma once
// The scan cache file's records and their JSON text: compact, keys in a
// fixed order, read strictly.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/folder.h"

namespace qv {

inline constexpr std::uint32_t scan_cache_version = 2;

struct CacheEntry {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::uint64_t modified_time = 0;  // the folder's own last-write time, seconds
    std::uint64_t scanned_time = 0;   // start of the scan that wrote it, seconds
    // Optional in the file: an older file's entries have none (then `allocated`
    // is taken as `size`).
    std::optional<FolderFacts> facts{};

    bool operator==(const CacheEntry&) const = default;
};

struct ScanCache {
    std::uint32_t version = scan_cache_version;
    std::uint64_t created_at = 0;
    std::string local_root;
    std::string roaming_root;
    std::vector<CacheEntry> entries;

    bool operator==(const ScanCache&) const = default;
};

// Fails when a path cannot be written as UTF-8.
[[nodiscard]] Result<std::string> serialize_scan_cache(const ScanCache& cache);
// Nothing for anything but one well-formed object with every key present
// once and of its type; keys it does not know are skipped.
std::optional<ScanCache> parse_scan_cache(std::string_view text);

}  // namespace qv
