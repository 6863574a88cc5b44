#pragma once
// The window's own texts, a column per language (the engine's are core's).

#include <span>

#include "core/i18n/i18n.h"

namespace qv {

std::span<const TextRow> window_text_table();

// Whatever names a caption brings the window's table along, added before main runs.
inline const bool window_texts_added = add_text_table(window_text_table());

}  // namespace qv
