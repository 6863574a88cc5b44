#pragma once
// The status and progress texts with figures, from the text table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/folder.h"
#include "base/message.h"

namespace qv {

Message scanning_status(std::string_view current, std::size_t done, std::size_t total);
Message scan_done_status(std::size_t found);
Message move_started_status(std::uint64_t total_bytes);
Message thread_refused_status(const Message& reason);

// Progress panel lines.
std::string analyzing_text(Language lang, std::string_view current);
// `rate`: "85.31 MB/s", or a mark while unknown.
std::string speed_text(Language lang, std::string_view rate);
std::string eta_text(Language lang, std::string_view duration);

// The Chinese forms of all of the above, for the glyph atlas.
extern const std::string_view status_glyphs;

}  // namespace qv
