#include "core/scanner/cache_format.h"

#include <nlohmann/json.hpp>

#include "base/utf8_text.h"

namespace qv {

Result<std::string> serialize_scan_cache(const ScanCache& cache) {
    if (!is_valid_utf8(cache.local_root) || !is_valid_utf8(cache.roaming_root)) {
        return fail("scan cache root is not valid UTF-8");
    }
    auto entries = nlohmann::ordered_json::array();
    for (const auto& e : cache.entries) {
        const auto path = path_utf8(e.path);
        if (!path) return fail("scan cache path is not valid UTF-8");
        nlohmann::ordered_json entry;
        entry["path"] = *path;
        entry["size"] = e.size;
        entry["modified_time"] = e.modified_time;
        entry["scanned_time"] = e.scanned_time;
        if (e.facts) {
            const auto largest = path_utf8(e.facts->largest_file);
            if (!largest) return fail("scan cache path is not valid UTF-8");
            entry["allocated"] = e.facts->allocated;
            entry["largest_file"] = *largest;
            entry["largest_size"] = e.facts->largest_size;
            entry["programs"] = e.facts->holds_programs ? 1 : 0;
        }
        entries.push_back(std::move(entry));
    }
    nlohmann::ordered_json doc;
    doc["version"] = cache.version;
    doc["created_at"] = cache.created_at;
    doc["local_root"] = cache.local_root;
    doc["roaming_root"] = cache.roaming_root;
    doc["entries"] = std::move(entries);
    try {
        // Compact; control characters as \u00xx, everything else as UTF-8.
        return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace qv
