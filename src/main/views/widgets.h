#pragma once
// Small widgets the toolkit lacks, and text helpers for std::string_view.

#include <string>
#include <string_view>

namespace qv {

// "caption###id": the caption shows, the id keeps the widget's identity
// across language changes.
std::string labelled(std::string_view caption, std::string_view id);

// `s` as the atlas can draw it: a character beyond the basic plane (an
// emoji in a folder name) becomes "[U+1F600]", so two such names differ.
std::string drawable(std::string_view s);

void text(std::string_view s);
// Secondary text in the toolkit's dimmed colour.
void weak_text(std::string_view s);
// Clickable text in the link colour, underlined while hovered or focused,
// with the pointing hand; true when clicked or activated from the keyboard.
bool link(std::string_view id, std::string_view s);
// A one-line edit field over `value`; true when the text changed.
bool text_field(std::string_view id, std::string& value);
// `s` broken into lines no wider than `width` (0: what is left of the
// line), between words rather than inside a path.
void wrapped_text(std::string_view s, float width = 0.0f);
// The whole of `s` on hover of the item just drawn, when it did not fit
// `width` (its column cut it); the tooltip is noted as `tip_id`.
void tip_if_cut(std::string_view s, float width, std::string_view tip_id);
// Wrapped text shown while the pointer rests on the last item.
void hover_text(std::string_view s);
// Text in a warning colour (`severe`: the move is refused), wrapped at the window's edge.
void warning_text(std::string_view s, bool severe);
// The same on one line, cut where the space ends.
void warning_line(std::string_view s, bool severe);

}  // namespace qv
