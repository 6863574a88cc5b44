// libFuzzer target for the scan-cache reader: any text is a cache or "no
// cache", never a crash or a hang; what it accepts survives a round trip.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/scanner/cache_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto cache = qv::parse_scan_cache(text);
    if (!cache) return 0;
    // Paths read from JSON are UTF-8, so writing them back cannot fail, and
    // reading the written text must give the same cache.
    const auto again = qv::serialize_scan_cache(*cache);
    if (!again) __builtin_trap();
    const auto reread = qv::parse_scan_cache(*again);
    if (!reread || !(*reread == *cache)) __builtin_trap();
    return 0;
}
